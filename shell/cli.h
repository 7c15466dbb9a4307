#pragma once
// Options that run without a window: --help, --version and the headless tools. They are
// recognised only as the first argument, so the editor's own options keep their meaning.

// When argv[1] is one of these options, runs it and returns true with its exit status in
// `status`; otherwise returns false and the editor starts as usual.
bool run_headless_option(int argc, char** argv, int* status);
