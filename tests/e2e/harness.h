#pragma once
// Driving the real program in a private X server.
//
// A Session starts Xvfb on a free display, makes a temporary home with a config.txt, starts
// the tilvane binary there and drives it with xdotool. Screens are captured with XGetImage.
// There is no window manager unless a test starts one. Every wait polls for a state with a
// bounded timeout.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  Rgb& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Writes a PNG (for looking at a failure).
  void save(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;
};

struct Config {
  int x = 0;
  int y = 0;
  int w = 1000;
  int h = 700;
  bool maximized = false;
  int tileSize = -1;
  int scale = 3;
  std::string extraLines;
};

bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

// What the program says of the frames it has drawn (through the file TILVANE_FRAME_LOG names,
// which Session::start sets): how many so far, and of the last map drawing the cells whose
// selection marks the ants' outline read and the line-list vertices of its ants. frames is -1
// while nothing has been written.
struct FrameLog {
  int frames = -1;
  long long antsCellsRead = 0;
  int antsVertices = 0;
};

class Session {
 public:
  Session();
  // A second program on `host`'s server and in its home (the same settings and data folders);
  // its log is tilvane-2.log. The host must outlive it.
  explicit Session(Session& host);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::filesystem::path& home() const { return home_; }
  // The X display the session's server serves (":N").
  const std::string& displayName() const { return display_; }
  std::filesystem::path settingsFile() const;
  void writeConfig(const Config& config);

  // Starts a window manager (Debian's openbox) on the session's server and waits until it has
  // taken over. Without one, windows are neither framed, placed nor maximised.
  bool startWindowManager();

  // Starts the program with these arguments and waits for its window and its first frame.
  // False on timeout.
  bool start(const std::vector<std::string>& args);
  // The two halves of start(): starting the program and waiting for its window (a box the
  // program shows before its first frame can then be answered), and waiting for the frame.
  bool launch(const std::vector<std::string>& args);
  bool waitForFirstFrame();
  // Ends the program at once (SIGKILL), as a crash or a power cut would, and reaps it.
  void killProgram();
  // What the program wrote to standard output and standard error.
  std::string log() const;
  // From the window's appearing to its first frame, as start() saw them.
  std::chrono::milliseconds firstFrameDelay() const { return firstFrameDelay_; }
  bool running();
  // The program's frame counts as it last wrote them.
  FrameLog frameLog();
  // The program's resident memory in bytes (VmRSS in /proc/PID/status); 0 when it is not
  // running or the figure cannot be read.
  size_t residentBytes();
  // Waits for the program to end; its exit status, or -1 on timeout.
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));

  // X window id of the first window whose title matches the regular expression, or 0.
  unsigned long findWindow(const std::string& titleRegex);
  std::string windowTitle();
  // The toplevel window's size as X reports it.
  void windowSize(int* w, int* h);
  // Its position on the screen.
  void windowPosition(int* x, int* y);
  // The minimum size in the toplevel's size hints (WM_NORMAL_HINTS); false when it has none.
  bool minimumSize(int* w, int* h);
  // Whether the window manager shows the toplevel maximised (_NET_WM_STATE), and asking it to
  // maximise or restore the window.
  bool maximized();
  void setMaximized(bool on);

  Image capture();
  // Size of the program's drawing area.
  void clientSize(int* w, int* h);
  // Top-left of the program's drawing area on the screen (below the native menu bar), measured
  // from a capture.
  void clientOrigin(int* x, int* y);
  // Measures the drawing area's top-left again, for the input and origin() that follow: a
  // window may first show where the system put it and move to its remembered place after.
  // False when it cannot be found.
  bool measureOrigin();
  // The same, as measured when the window appeared (or last measured).
  void origin(int* x, int* y) const {
    *x = originX_;
    *y = originY_;
  }

  // Input, in drawing-area coordinates.
  void move(int x, int y);
  void click(int x, int y, int button = 1);
  void press(int x, int y, int button = 1);
  void release(int button = 1);
  // xdotool key names: "ctrl+z", "F2", "3", "Return".
  void key(const std::string& keys);
  void keyDown(const std::string& keys);
  void keyUp(const std::string& keys);
  void type(const std::string& text);
  // In screen coordinates (for native dialogs).
  void clickScreen(int x, int y, int button = 1);
  // Asks the window to close, as the title bar's close button would.
  void requestClose();

  // Native boxes and dialogs (they open at the screen's top-left without a window manager).
  // Waits for a window titled exactly `title`; its id, or 0 on timeout.
  unsigned long waitForDialog(const std::string& title,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool dialogGone(const std::string& title,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Position and size of any window on the screen (a dialog's, for example).
  void geometry(unsigned long id, int* x, int* y, int* w, int* h);
  // The same once the window has grown past minW x minH (a box or dialog is mapped small
  // first); false when it did not in time.
  bool grownGeometry(unsigned long id, int minW, int minH, int* x, int* y, int* w, int* h);
  // Sizes that message boxes and file dialogs have grown past once they are complete.
  static constexpr std::pair<int, int> kBoxGrown{100, 60};
  static constexpr std::pair<int, int> kFileDialogGrown{400, 300};
  // Clicks button `index` of `count` buttons in the bottom row of a message box.
  bool answerBox(const std::string& title, int index, int count);
  // Types a full path into a file dialog's name field and presses its accept button.
  bool chooseFile(const std::string& title, const std::string& path);
  // Opens the menu of the menu bar label at `barX` (drawing-area x) and clicks the entry whose
  // middle lies `entryY` pixels below the menu's top, once that entry is enabled (its caption
  // drawn dark). False when it never became enabled.
  bool chooseMenuEntry(int barX, int entryY);
  // Whether that entry is enabled now (the menu is opened, read and closed again).
  bool menuEntryEnabled(int barX, int entryY);
  // The same for an entry of a submenu: `entryY` opens the submenu, `subEntryY` is the entry's
  // middle below the submenu's top.
  bool chooseSubmenuEntry(int barX, int entryY, int subEntryY);
  // Resizes the program's window (the drawing area follows).
  void resizeWindow(int w, int h);

  std::string xdotool(const std::string& args);

 private:
  enum class MenuEntry { NotOpened, Enabled, Disabled };
  // Opens the menu and reads the entry; clicks it when enabled and asked to, else closes the
  // menu again.
  MenuEntry openMenuEntry(int barX, int entryY, bool clickIfEnabled);
  std::vector<unsigned long> menuWindows();
  unsigned long firstMenuWindow();

  std::string display_;
  pid_t xvfb_ = -1;
  pid_t windowManager_ = -1;
  pid_t app_ = -1;
  int appStatus_ = -1;
  std::filesystem::path home_;
  bool ownsHome_ = true;
  std::string logName_ = "tilvane.log";
  // The host's window, which a second program's start does not take for its own.
  unsigned long hostWindow_ = 0;
  unsigned long window_ = 0;
  int originX_ = -1;
  int originY_ = -1;
  std::chrono::milliseconds firstFrameDelay_{-1};
};

}  // namespace e2e
