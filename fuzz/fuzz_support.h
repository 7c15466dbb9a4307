#pragma once
// What the fuzz targets share: a native interface that shows nothing and keeps the last box,
// a private scratch folder, and a check that stops the run with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/general/native_ui.h"

namespace fuzz {

// Answers every box with 0 and every dialog with a cancel; remembers the last box.
class QuietUi : public native::SilentUi {
 public:
  std::string lastTitle;
  std::string lastHeading;
  int boxCount = 0;

  int messageBox(ALLEGRO_DISPLAY*, const std::string& title, const std::string& heading,
                 const std::string&, const char*, int) override;
};

// Starts the platform library without a display (memory bitmaps) and installs a QuietUi.
QuietUi& startPlatform();

// A folder of its own under /dev/shm (or /tmp), removed when the process exits; `name`'s path
// inside it.
std::string scratchFile(const std::string& name);

// Replaces the file at `path` with the bytes.
void writeBytes(const std::string& path, const uint8_t* data, size_t size);

// Stops the run (libFuzzer keeps the input as a crash) when `condition` is false.
void check(bool condition, const char* what);

}  // namespace fuzz
