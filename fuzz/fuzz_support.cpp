/*
 * Gives fuzz targets their surroundings: a platform without a display, scratch files and a way to
 * stop on a broken rule. One process runs many inputs, so set-up happens on the first call only,
 * and function-local statics keep the interface object and the folder path for later calls. A
 * failed set-up step ends in abort.
 */
#include "fuzz/fuzz_support.h"

#include <allegro5/allegro.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "shell/shell.h"

namespace fuzz {

namespace {

std::string& scratchFolder() {
  static std::string folder;
  return folder;
}

// The error_code overload reports file system errors without throwing, as an exception leaving an
// exit handler would terminate the process.
void removeScratch() {
  std::error_code ignored;
  if (!scratchFolder().empty()) std::filesystem::remove_all(scratchFolder(), ignored);
}

}  // namespace

int QuietUi::messageBox(ALLEGRO_DISPLAY*, const std::string& title, const std::string& heading,
                        const std::string&, const char*, int) {
  lastTitle = title;
  lastHeading = heading;
  boxCount++;
  return 0;
}

QuietUi& startPlatform() {
  static QuietUi ui;
  static bool started = false;
  if (!started) {
    started = true;
    if (!al_install_system(ALLEGRO_VERSION_INT, nullptr)) {
      std::fprintf(stderr, "fuzz: the Allegro library could not be started\n");
      std::abort();
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    native::setUi(&ui);
    install_shell_hosts();
  }
  return ui;
}

std::string scratchFile(const std::string& name) {
  if (scratchFolder().empty()) {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/tilvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz: mkdtemp");
      std::abort();
    }
    scratchFolder() = pattern;
    // The folder string was constructed before this registration, so it is destroyed only after
    // removeScratch has run.
    std::atexit(removeScratch);
  }
  return scratchFolder() + "/" + name;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror("fuzz: cannot write the input file");
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
