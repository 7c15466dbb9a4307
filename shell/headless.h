#pragma once
// The headless tools behind --export and --render. They run without a display, a window or
// the widget toolkit, read no settings file and write nothing but their output files;
// messages go to standard error, each as one "title: heading text" line.

// argv[1] is the option itself. Both return the exit status: 0 on success, 1 on any failure.
int run_export(int argc, char** argv);
int run_render(int argc, char** argv);
