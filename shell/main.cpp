// Program entry: start-up, the event loop and the settings written at exit.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "editor/leveleditor.h"
#include "shell/cli.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "shell/layout.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "shell/window.h"

// Runs the program from start to exit. Crash reporting is installed first, and a headless option
// can end the run before the platform library is started. After that the settings are read, the
// window is made, and the widget tree is built in two steps with the tile sheets loaded between
// them. The event loop then runs until it returns, and only that normal end writes the settings
// back.
extern std::string command_line_tiles_path;

namespace {

// A crash says on standard error where it happened, then ends the program as the signal would.
void reportCrash(int signal) {
  static const char heading[] = "tilvane: the program crashed; the calls that led there:\n";
  // Calls write directly, since stdio and its buffers may not be usable inside a signal handler.
  // The - 1 leaves out the string's closing zero byte.
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, heading, sizeof heading - 1);
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  // The default action must be back before the raise; otherwise the signal would come to this
  // handler again instead of ending the program.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void reportCrashes() {
  // The first backtrace loads what it needs; a crash must not be the first.
  void* frame[1];
  backtrace(frame, 1);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, reportCrash);
}

bool installPlatform() {
  al_set_org_name("Brambury");
  al_set_app_name("Tilvane");
  // Passing atexit makes Allegro register its own shutdown, so no return path in main has to call
  // it.
  if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) return false;
  al_install_mouse();
  al_install_keyboard();
  al_init_image_addon();
  al_init_font_addon();
  // Goes after the font addon, with which it registers its font loader.
  al_init_ttf_addon();
  al_init_primitives_addon();
  al_init_native_dialog_addon();
  al_init_user_event_source(&evtsrc);
  return true;
}

// The path becomes the last save name even when loading fails; the operating file name is set only
// after a successful load.
void openCommandLineMap(const std::string& path) {
  bool loaded = levelEditor->load(path);
  levelEditor->setLastSaveName(path);
  if (loaded) levelEditor->setOperatingFilename(file_name_part(path));
  map_refresh();
}

}  // namespace

int main(int argc, char** argv) {
  reportCrashes();
  install_shell_hosts();
  int status = 0;
  if (run_headless_option(argc, argv, &status)) return status;
  if (!installPlatform()) {
    std::fprintf(stderr, "tilvane: the Allegro library could not be started\n");
    return 1;
  }
  std::string configPath = getUserResource("config.txt");
  last_scale = General::scale;
  read_settings(configPath);
  if (!create_window()) return 1;

  try {
    create_splitters_and_lists();
    CommandLine commandLine = parse_command_line(argc, argv);
    if (commandLine.tilesArg >= 0) command_line_tiles_path = argv[commandLine.tilesArg];
    loadTileSheets(tile_load_path.c_str());
    create_views_and_assemble();
    recovery::start(levelEditor, queue);
    // Stays empty without a map argument, and an empty argument counts as none.
    const std::string opened = commandLine.loadArg >= 0 ? argv[commandLine.loadArg] : "";
    if (!opened.empty()) openCommandLineMap(opened);
    draw(false);
    recovery::offer_at_start(opened);
    toggleCheckboxes(last_scale);
    run_event_loop();
  } catch (const std::bad_alloc&) {
    // Drawing needs memory too: no redraw when this box closes.
    native::setDialogClosedHandler(nullptr);
    native::ui().messageBox(display, "Out of Memory", "Memory has been exhausted.", "Aborting...",
                            nullptr, 0);
    // Leaves without recovery::finish and without writing the settings.
    return 1;
  }
  recovery::finish();
  store_window_geometry();
  write_settings(configPath);
  return 0;
}
