#include "shell/settings.h"

#include <allegro5/allegro.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "shell/general.h"
#include "shell/menu_items.h"
#include "shell/native_ui.h"

int window_x = -1;
int window_y = -1;
int window_w = 1280;
int window_h = 800;
bool window_maximized = true;
int save_tile_size = -1;
int last_scale = 3;
std::string tile_load_path = ".";
std::string save_tile_load_path = ".";
std::vector<std::string> recent_files;

namespace {

constexpr size_t kMaxRecent = 10;
constexpr size_t kRecentCaptionLength = 100;
constexpr int kMaxScale = 10;

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `path` and any missing folder above it (a fresh home may lack ~/.config).
void makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!isFolder(prefix)) mkdir(prefix.c_str(), 0755);
  }
  if (!isFolder(path)) mkdir(path.c_str(), 0755);
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

void applySetting(const std::string& key, const std::string& value,
                  std::map<int, std::string>& recent) {
  int number = std::atoi(value.c_str());
  if (key == "window_x") {
    window_x = number;
  } else if (key == "window_y") {
    window_y = number;
  } else if (key == "window_w") {
    window_w = number;
  } else if (key == "window_h") {
    window_h = number;
  } else if (key == "window_maximized") {
    window_maximized = number == 1;
  } else if (key == "tile_size") {
    my_tile_size = save_tile_size = number;
    if (number >= 1) General::tileSize = number;
  } else if (key == "last_scale") {
    // The view divides by the scale, and the Scale menu offers 1x to 10x.
    last_scale = General::scale = std::clamp(number, 1, kMaxScale);
  } else if (key == "tile_path") {
    tile_load_path = save_tile_load_path = value;
  } else if (key.compare(0, 6, "recent") == 0) {
    recent[std::atoi(key.c_str() + 6)] = value;
  }
}

}  // namespace

const char* getUserResource(const char* format, ...) {
  static std::string result;
  std::string folder;
  if (ALLEGRO_PATH* path = al_get_standard_path(ALLEGRO_USER_SETTINGS_PATH)) {
    folder = al_path_cstr(path, '/');
    al_destroy_path(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Failures are not reported: the path is returned anyway and its use will fail.
    makeFolders(folder);
  }
  va_list args;
  va_start(args, format);
  std::string name = vformat(format, args);
  va_end(args);
  result = folder + "/" + name;
  return result.c_str();
}

void read_settings(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return;
  std::map<int, std::string> recent;
  char buffer[1000];
  // A line longer than the buffer is read in pieces, each handled as a line of its own.
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Files edited on Windows end their lines with CR LF; read them as text mode would.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    applySetting(line.substr(0, eq), line.substr(eq + 1), recent);
  }
  std::fclose(file);
  size_t taken = 0;
  for (const auto& [number, value] : recent) {
    if (taken++ == kMaxRecent) break;
    add_to_recent(value, false, true);
  }
}

void write_settings(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return;
  std::fprintf(file, "window_x=%d\n", window_x);
  std::fprintf(file, "window_y=%d\n", window_y);
  std::fprintf(file, "window_w=%d\n", window_w);
  std::fprintf(file, "window_h=%d\n", window_h);
  std::fprintf(file, "window_maximized=%d\n", window_maximized ? 1 : 0);
  std::fprintf(file, "tile_size=%d\n", save_tile_size);
  std::fprintf(file, "last_scale=%d\n", last_scale);
  std::fprintf(file, "tile_path=%s\n", save_tile_load_path.c_str());
  for (size_t i = 0; i < recent_files.size(); i++)
    std::fprintf(file, "recent%zu=%s\n", i, recent_files[i].c_str());
  std::fclose(file);
}

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine result;
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-tile_size" || arg == "-tiles" || arg == "-load") {
      // An option whose value is missing ends the scan.
      if (!hasValue) break;
      if (arg == "-tile_size") {
        my_tile_size = std::atoi(argv[i + 1]);
        if (my_tile_size >= 1) General::tileSize = my_tile_size;
      } else if (arg == "-tiles") {
        result.tilesArg = i + 1;
      } else {
        result.loadArg = i + 1;
      }
      i += 2;
      continue;
    }
    if (arg == "-zt3") {
      command_line_level_type = 2;
    } else if (arg == "-zt2") {
      command_line_level_type = 3;
    } else if (arg == "-lk") {
      command_line_level_type = 4;
    } else if (arg == "-use-filename-based-level-types") {
      use_filename_based_level_types = true;
    }
    // Any other argument beginning with "-" is skipped.
    i++;
  }
  if (result.tilesArg >= 0) tile_load_path = argv[result.tilesArg];
  return result;
}

void add_to_recent(std::string path, bool rebuildMenu, bool atEnd) {
  if (rebuildMenu) destroy_recent();
  auto found = std::find(recent_files.begin(), recent_files.end(), path);
  if (found != recent_files.end()) recent_files.erase(found);
  if (atEnd)
    recent_files.push_back(std::move(path));
  else
    recent_files.insert(recent_files.begin(), std::move(path));
  if (recent_files.size() > kMaxRecent) recent_files.erase(recent_files.begin() + kMaxRecent);
  if (rebuildMenu) build_recent();
}

void build_recent() {
  for (size_t i = 0; i < recent_files.size(); i++) {
    const std::string& path = recent_files[i];
    std::string caption = path.size() > kRecentCaptionLength
                              ? path.substr(0, kRecentCaptionLength) + "..."
                              : path;
    native::ui().appendMenuItem(menu, FILE_OPEN_RECENT_ID, caption,
                                RECENT_FIRST_ID + static_cast<int>(i), 0);
  }
}

void destroy_recent() {
  for (size_t i = 0; i < recent_files.size(); i++)
    native::ui().removeFirstMenuItem(menu, FILE_OPEN_RECENT_ID);
}
