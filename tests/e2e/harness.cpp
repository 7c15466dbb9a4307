/*
 * Runs the program in an Xvfb display of its own and acts as its user: processes are forked, input
 * goes through xdotool, and results are read back from screen pixels, X properties and files in a
 * temporary home. The constructor must learn the display number before anything can connect.
 * launch() then finds the window id that the title, geometry and close calls use, and
 * waitForFirstFrame() finds the drawing area's origin, which move() and the menu calls add to
 * their coordinates. Most effects arrive some time after the request, so waitUntil() polls for
 * them. The destructor ends the processes in reverse order, clients before the server.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

// Shared by the server's -screen argument and capture(), which asks for exactly this rectangle;
// XGetImage fails when the rectangle reaches past the root window.
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

// Inside single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command with the session's display; its standard output.
std::string runCommand(const std::string& display, const std::string& command) {
  // The assignment holds for this command alone, so the test process's own DISPLAY stays as it is
  // and sessions on different servers can live side by side.
  std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  // Waits for the command to end, so input calls return only after xdotool has finished. The exit
  // status is dropped: a failed command shows only in its output.
  pclose(pipe);
  return out;
}

// A connection of our own to the session's server, closed with the object.
class XConnection {
 public:
  // x_ is null when the server cannot be reached. atom() and property() hand it to Xlib unchecked,
  // so test get() first.
  explicit XConnection(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
  ~XConnection() {
    if (x_) XCloseDisplay(x_);
  }
  // A copy would close the same connection a second time.
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* get() const { return x_; }
  Atom atom(const char* name) const { return XInternAtom(x_, name, False); }

  // The 32-bit items of a window's property; empty when it is missing.
  std::vector<unsigned long> property(Window window, const char* name, Atom type) const {
    std::vector<unsigned long> items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    // Reads at most 1024 items. A missing property also returns Success, but with format 0, and
    // one of another type comes with a count of 0; both give an empty list.
    if (XGetWindowProperty(x_, window, atom(name), 0, 1024, False, type, &actual, &format, &count,
                           &rest, &data) == Success &&
        data && format == 32) {
      // Xlib delivers format 32 items as longs, which take 8 bytes each on 64-bit Linux, so
      // reading them as 32-bit integers would split every value.
      const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    }
    // Outside the branch above, because Xlib may have allocated data even when the format did not
    // fit.
    if (data) XFree(data);
    return items;
  }

 private:
  Display* x_;
};

// A window manager has taken over the screen: the root names its check window, and that window
// names itself.
bool windowManagerRuns(const std::string& display) {
  XConnection x(display);
  if (!x.get()) return false;
  std::vector<unsigned long> check =
      x.property(DefaultRootWindow(x.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return false;
  std::vector<unsigned long> self = x.property(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return !self.empty() && self[0] == check[0];
}

// Runs its setup once per process. Bitmaps are kept in memory because no Allegro display is
// created here that could hold video bitmaps; the image addon supplies the PNG writer.
void ensureAllegroImages() {
  static bool ready = false;
  if (ready) return;
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ready = true;
}

}  // namespace

// The casts matter: a uint8_t would be printed as a character, not as a number.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

void Image::save(const std::string& path) const {
  ensureAllegroImages();
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(width_, height_);
  // al_put_pixel draws on the current target, so the bitmap becomes the target for the copy, and
  // the old one is restored before the bitmap is destroyed.
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(bitmap);
  al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  for (int y = 0; y < height_; y++)
    for (int x = 0; x < width_; x++) {
      Rgb c = at(x, y);
      al_put_pixel(x, y, al_map_rgb(c.r, c.g, c.b));
    }
  al_unlock_bitmap(bitmap);
  al_set_target_bitmap(old);
  al_save_bitmap(path.c_str(), bitmap);
  al_destroy_bitmap(bitmap);
}

// Tests the condition every 50 ms and once more after the deadline, so a zero timeout still tests
// once and a state reached during the last sleep counts. The time is checked only between calls,
// so a slow condition can overrun it. Callers let the condition store its finding in an outer
// variable, which then holds the last call's value.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

Session::Session() {
  int fds[2];
  // Xvfb picks a free display itself and writes its number and a newline into this pipe, so
  // parallel sessions do not compete for a fixed number.
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  xvfb_ = fork();
  if (xvfb_ == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // Depth 24 gives the 8 bits per channel that capture() unpacks.
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    freopen("/dev/null", "w", stderr);
    // -noreset keeps the server from resetting when its last client disconnects, which happens
    // often here because xdotool and the helpers connect only briefly.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // With the parent's write end closed, the read below meets end of file if Xvfb dies, instead of
  // blocking forever; number is then empty.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;

  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/tilvane-e2e-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
  home_ = pattern;
  // writeConfig() opens a file in this folder, and ofstream creates no folders.
  std::filesystem::create_directories(settingsFile().parent_path());
}

// xvfb_ stays -1 and ownsHome_ is false, so the destructor leaves the server and the home to the
// host. The host's window id is copied now, so the host must already have its window for launch()
// to tell the two apart.
Session::Session(Session& host)
    : display_(host.display_), home_(host.home_), ownsHome_(false), logName_("tilvane-2.log"),
      hostWindow_(host.window_) {}

Session::~Session() {
  // What the program wrote, for a test that failed or a program that ended by a signal.
  running();
  // A status of 128 or more stands for a signal, as running() encodes it.
  if (::testing::Test::HasFailure() || appStatus_ >= 128) {
    std::ifstream log(home_ / logName_);
    std::cerr << "--- the program's output (exit status " << appStatus_ << "):\n"
              << log.rdbuf() << "---\n";
  }
  // A negative status means that the program has not been reaped. After reaping, the system may
  // give its process id to another process, so no signal may be sent to it.
  if (app_ > 0 && appStatus_ < 0) {
    kill(app_, SIGKILL);
    waitpid(app_, nullptr, 0);
  }
  if (windowManager_ > 0) {
    kill(windowManager_, SIGTERM);
    waitpid(windowManager_, nullptr, 0);
  }
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
  // Setting TILVANE_E2E_KEEP to any value keeps the folder for inspection. The error_code overload
  // reports a failed removal without throwing, which matters in a destructor.
  if (ownsHome_ && !getenv("TILVANE_E2E_KEEP")) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
}

std::filesystem::path Session::settingsFile() const {
  return home_ / ".config" / "Brambury" / "Tilvane" / "config.txt";
}

// Replaces the whole file. extraLines is written as it stands, so it has to bring its own
// newlines.
void Session::writeConfig(const Config& c) {
  std::ofstream out(settingsFile());
  out << "window_x=" << c.x << "\nwindow_y=" << c.y << "\nwindow_w=" << c.w << "\nwindow_h="
      << c.h << "\nwindow_maximized=" << (c.maximized ? 1 : 0) << "\ntile_size=" << c.tileSize
      << "\nlast_scale=" << c.scale << "\ntile_path=.\n"
      << c.extraLines;
}

bool Session::startWindowManager() {
  windowManager_ = fork();
  if (windowManager_ == 0) {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (windowManager_ < 0) return false;
  // Also stops waiting when openbox has exited, since waitpid then no longer returns 0. The last
  // check tells that case from a successful takeover.
  return waitUntil([&] {
    return windowManagerRuns(display_) || waitpid(windowManager_, nullptr, WNOHANG) != 0;
  }) && windowManagerRuns(display_);
}

bool Session::start(const std::vector<std::string>& args) {
  return launch(args) && waitForFirstFrame();
}

// Waiting reaps the process and records its status, here 128 + 9 = 137, so the program can be
// launched again in the same session.
void Session::killProgram() {
  if (app_ <= 0 || !running()) return;
  kill(app_, SIGKILL);
  waitForExit();
}

std::string Session::log() const {
  std::ifstream in(home_ / logName_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Session::launch(const std::vector<std::string>& args) {
  // Forgets the previous run; running() would report a new program as ended while an old status of
  // 0 or more remained.
  appStatus_ = -1;
  window_ = 0;
  firstFrameDelay_ = std::chrono::milliseconds(-1);
  app_ = fork();
  if (app_ == 0) {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    // Keeps GSettings values in memory, so desktop settings are neither loaded from nor stored in
    // a user database; the next line keeps GTK from connecting to the accessibility bus.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("TILVANE_FRAME_LOG", (home_ / "frames.txt").c_str(), 1);
    // Relative paths in the arguments and the settings start from the home.
    if (chdir(home_.c_str()) != 0) _exit(126);
    std::string log = (home_ / logName_).string();
    freopen(log.c_str(), "w", stdout);
    freopen(log.c_str(), "a", stderr);
    // execv wants writable strings and a closing null pointer. The pointers refer into binary and
    // copies, which must both stay unchanged until the call.
    std::vector<char*> argv;
    std::string binary = TILVANE_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // A window of the program's own: a second program's start leaves its host's alone.
  auto ownWindow = [&] {
    // Matches the start of the title only, so text may follow the name. xdotool prints one id per
    // line, and the first that is not the host's is taken.
    std::istringstream ids(xdotool("search --onlyvisible --name '^Tilvane'"));
    unsigned long id = 0;
    while (ids >> id)
      if (id != hostWindow_) return id;
    return 0ul;
  };
  // A program that ends during startup stops the wait at once instead of using up the timeout;
  // window_ is then 0 and the result false.
  bool found = waitUntil([&] { return (window_ = ownWindow()) != 0 || !running(); });
  return found && window_;
}

bool Session::waitForFirstFrame() {
  // Counted from this call, which start() makes as soon as launch() has seen the window. The delay
  // includes the capture time and the 50 ms polling step.
  const auto appeared = std::chrono::steady_clock::now();
  // The first frames are drawn once the window has been mapped and resized.
  bool drawn = waitUntil([&] {
    originX_ = originY_ = -1;
    clientOrigin(&originX_, &originY_);
    return originY_ >= 0;
  });
  if (drawn)
    firstFrameDelay_ = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - appeared);
  return drawn;
}

// Besides answering, this reaps the program. waitpid delivers the status only once, so it is
// stored, and later calls answer from it. Exit code 3 is kept as 3, an end by signal 11 as 128 +
// 11 = 139; -1 means no end seen yet.
bool Session::running() {
  if (app_ <= 0 || appStatus_ >= 0) return false;
  int status = 0;
  if (waitpid(app_, &status, WNOHANG) == app_) {
    appStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// Reads pairs of a name and a number. Unknown names are skipped, a repeated name keeps its last
// value, and a missing file leaves the defaults, with frames at -1.
FrameLog Session::frameLog() {
  FrameLog log;
  std::ifstream in(home_ / "frames.txt");
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == "frames") log.frames = static_cast<int>(value);
    if (name == "ants_cells_read") log.antsCellsRead = value;
    if (name == "ants_vertices") log.antsVertices = static_cast<int>(value);
  }
  return log;
}

size_t Session::residentBytes() {
  if (!running()) return 0;
  std::ifstream status("/proc/" + std::to_string(app_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmRSS:     123456 kB"
    if (line.rfind("VmRSS:", 0) != 0) continue;
    // The text after the six characters of "VmRSS:" is a number and a unit: 2048 kB gives 2048 *
    // 1024 = 2097152 bytes. Another unit counts as unreadable.
    std::istringstream fields(line.substr(6));
    size_t kilobytes = 0;
    std::string unit;
    if (fields >> kilobytes >> unit && unit == "kB") return kilobytes * 1024;
    return 0;
  }
  return 0;
}

// Polls running(), which fills in appStatus_. The value is also -1 when no program was launched.
int Session::waitForExit(std::chrono::milliseconds timeout) {
  waitUntil([&] { return !running(); }, timeout);
  return appStatus_;
}

// The arguments reach a shell as they are, so free text must pass through shellQuote() first.
std::string Session::xdotool(const std::string& args) {
  return runCommand(display_, "xdotool " + args);
}

// Empty output leaves id at 0, which the polling callers read as no such window. Only visible
// windows are searched, so a hidden dialog counts as gone.
unsigned long Session::findWindow(const std::string& titleRegex) {
  std::istringstream ids(xdotool("search --onlyvisible --name " + shellQuote(titleRegex)));
  unsigned long id = 0;
  ids >> id;
  return id;
}

std::string Session::windowTitle() {
  std::string name = xdotool("getwindowname " + std::to_string(window_));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

void Session::windowSize(int* w, int* h) {
  int x, y;
  geometry(window_, &x, &y, w, h);
}

void Session::windowPosition(int* x, int* y) {
  int w, h;
  geometry(window_, x, y, &w, &h);
}

bool Session::minimumSize(int* w, int* h) {
  XConnection x(display_);
  XSizeHints hints{};
  long supplied = 0;
  *w = *h = 0;
  // The hints may exist without a minimum size; only the PMinSize flag says that the two fields
  // are filled in. Both outputs stay 0 on failure.
  if (!x.get() || !XGetWMNormalHints(x.get(), window_, &hints, &supplied) ||
      !(hints.flags & PMinSize))
    return false;
  *w = hints.min_width;
  *h = hints.min_height;
  return true;
}

bool Session::maximized() {
  XConnection x(display_);
  if (!x.get()) return false;
  std::vector<unsigned long> state = x.property(window_, "_NET_WM_STATE", XA_ATOM);
  auto has = [&](const char* name) {
    return std::find(state.begin(), state.end(), x.atom(name)) != state.end();
  };
  // A window maximised in one direction only does not count.
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Maximising is the window manager's work, so the request goes to the root window, where it
// listens. Both directions travel in one message and change together. The call does not wait for
// the result; poll maximized() for it.
void Session::setMaximized(bool on) {
  XConnection x(display_);
  if (!x.get()) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = x.atom("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
  event.xclient.data.l[1] = static_cast<long>(x.atom("_NET_WM_STATE_MAXIMIZED_VERT"));
  event.xclient.data.l[2] = static_cast<long>(x.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  event.xclient.data.l[3] = 2;  // asked by the user
  XSendEvent(x.get(), DefaultRootWindow(x.get()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x.get());
}

// Takes the root window, so menus, dialogs and anything covering the program are in the picture.
// On failure the image is 0 x 0, which is why callers limit their loops by its size.
Image Session::capture() {
  Image image;
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return image;
  Window root = DefaultRootWindow(x);
  XImage* shot = XGetImage(x, root, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
  if (shot) {
    image = Image(kScreenWidth, kScreenHeight);
    for (int py = 0; py < kScreenHeight; py++)
      for (int px = 0; px < kScreenWidth; px++) {
        // Unpacked as 0xRRGGBB: 0x00d8ff gives (0, 216, 255), the cyan that clientOrigin() looks
        // for.
        unsigned long p = XGetPixel(shot, px, py);
        image.at(px, py) = Rgb{static_cast<uint8_t>((p >> 16) & 0xff),
                               static_cast<uint8_t>((p >> 8) & 0xff),
                               static_cast<uint8_t>(p & 0xff)};
      }
    XDestroyImage(shot);
  }
  XCloseDisplay(x);
  return image;
}

// The window's height includes the native menu bar, so the distance from the window's top to the
// origin is taken off: 700 high with the origin 27 below the top leaves 673. The layer list's cyan
// row must be visible for the measurement.
void Session::clientSize(int* w, int* h) {
  int wx, wy;
  geometry(window_, &wx, &wy, w, h);
  int ox = 0, oy = 0;
  clientOrigin(&ox, &oy);
  *h -= oy - wy;
}

bool Session::measureOrigin() {
  // Measured into locals, so a failed attempt keeps the earlier origin for the input calls.
  int x = -1, y = -1;
  clientOrigin(&x, &y);
  if (y < 0) return false;
  originX_ = x;
  originY_ = y;
  return true;
}

void Session::clientOrigin(int* ox, int* oy) {
  int wx, wy, ww, wh;
  geometry(window_, &wx, &wy, &ww, &wh);
  *ox = *oy = -1;
  // geometry() reports a width of 0 for a window it cannot read; the origin then stays at -1.
  if (ww <= 0) return;
  // The layer list's cyan row starts right below the 51-pixel tool bar row, and 5 pixels in
  // from the left at most (the margin of a maximised window).
  Image shot = capture();
  // Scans one column, 10 pixels in and so past the margin, for at most 200 rows. A cyan pixel
  // first met at y = 78 gives an origin of 78 - 51 = 27. A menu or dialog covering that spot hides
  // the row, and the result stays -1.
  for (int y = wy; y < std::min(wy + 200, shot.height()); y++) {
    Rgb c = shot.at(std::min(wx + 10, shot.width() - 1), y);
    if (c == Rgb{0, 216, 255}) {
      *ox = wx;
      *oy = y - 51;
      return;
    }
  }
}

// Turns drawing-area coordinates into screen ones: with the origin at (0, 27), the point (24, 103)
// becomes (24, 130). The origin must have been measured before.
void Session::move(int x, int y) {
  xdotool("mousemove " + std::to_string(originX_ + x) + " " + std::to_string(originY_ + y));
}

void Session::click(int x, int y, int button) {
  move(x, y);
  xdotool("click " + std::to_string(button));
}

// The button stays down in the server after xdotool has ended, so a drag is made of press(),
// move() and release().
void Session::press(int x, int y, int button) {
  move(x, y);
  xdotool("mousedown " + std::to_string(button));
}

void Session::release(int button) { xdotool("mouseup " + std::to_string(button)); }

void Session::key(const std::string& keys) { xdotool("key " + shellQuote(keys)); }
void Session::keyDown(const std::string& keys) { xdotool("keydown " + shellQuote(keys)); }
void Session::keyUp(const std::string& keys) { xdotool("keyup " + shellQuote(keys)); }
void Session::type(const std::string& text) { xdotool("type " + shellQuote(text)); }

// Takes screen coordinates and adds no origin, so it also works on dialogs that open before the
// drawing area has been measured.
void Session::clickScreen(int x, int y, int button) {
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
          std::to_string(button));
}

void Session::requestClose() {
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  // Sent straight to the window, so it needs no window manager. It is a request: the program may
  // ask a question first or stay open.
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window_, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
}

unsigned long Session::waitForDialog(const std::string& title, std::chrono::milliseconds timeout) {
  unsigned long id = 0;
  // The title becomes part of a regular expression, anchored at both ends so that longer titles do
  // not match; special characters in it keep their pattern meaning.
  waitUntil([&] { return (id = findWindow("^" + title + "$")) != 0; }, timeout);
  return id;
}

bool Session::dialogGone(const std::string& title, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return findWindow("^" + title + "$") == 0; }, timeout);
}

void Session::geometry(unsigned long id, int* x, int* y, int* w, int* h) {
  // Asked of the server: under a window manager xdotool counts the frame's offset twice.
  *x = *y = *w = *h = 0;
  XConnection connection(display_);
  Display* d = connection.get();
  if (!d || !id) return;
  Window root = 0, child = 0;
  int gx = 0, gy = 0;
  unsigned int gw = 0, gh = 0, border = 0, depth = 0;
  // On failure all four outputs stay 0, which callers can recognise by the width.
  if (!XGetGeometry(d, id, &root, &gx, &gy, &gw, &gh, &border, &depth)) return;
  // XGetGeometry gives the position within the parent, which is the frame under a window manager.
  // Translating the window's own corner to the root gives the screen position: (1, 20) inside a
  // frame at (100, 50) becomes (101, 70).
  XTranslateCoordinates(d, id, root, 0, 0, x, y, &child);
  *w = static_cast<int>(gw);
  *h = static_cast<int>(gh);
}

bool Session::grownGeometry(unsigned long id, int minW, int minH, int* x, int* y, int* w,
                            int* h) {
  // The outputs hold the last reading even when the wait runs out.
  return waitUntil([&] {
    geometry(id, x, y, w, h);
    return *w > minW && *h > minH;
  });
}

bool Session::answerBox(const std::string& title, int index, int count) {
  unsigned long id = waitForDialog(title);
  if (!id) return false;
  int x, y, w, h;
  grownGeometry(id, kBoxGrown.first, kBoxGrown.second, &x, &y, &w, &h);
  // Takes the buttons as equal shares of the width, numbered from 0 at the left, and aims at the
  // middle of one: index 1 of 3 in a box 300 wide gives 3 * 300 / 6 = 150.
  clickScreen(x + (2 * index + 1) * w / (2 * count), y + h - 18);
  return dialogGone(title);
}

bool Session::chooseFile(const std::string& title, const std::string& path) {
  unsigned long id = waitForDialog(title);
  if (!id) return false;
  int x, y, w, h;
  grownGeometry(id, kFileDialogGrown.first, kFileDialogGrown.second, &x, &y, &w, &h);
  // The click puts the keyboard focus in the name field near the top; typed text goes to whatever
  // has the focus.
  clickScreen(x + w / 2, y + 25);
  type(path);
  // Leaves the dialog time to take in the typed path before the accept button at the bottom right
  // is clicked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  clickScreen(x + w - 50, y + h - 25);
  return dialogGone(title);
}

std::vector<unsigned long> Session::menuWindows() {
  // An open menu is a window of its own named after the program (the search ignores case, so
  // the main window titled "Tilvane" is left out by its id).
  std::istringstream ids(xdotool("search --onlyvisible --name '^tilvane$'"));
  std::vector<unsigned long> found;
  unsigned long id;
  while (ids >> id)
    if (id != window_) found.push_back(id);
  return found;
}

unsigned long Session::firstMenuWindow() {
  std::vector<unsigned long> found = menuWindows();
  return found.empty() ? 0 : found.front();
}

Session::MenuEntry Session::openMenuEntry(int barX, int entryY, bool clickIfEnabled) {
  // Half of originY_ is the middle of the menu bar when the window stands at the top of the
  // screen: an origin of 27 gives y = 13.
  clickScreen(originX_ + barX, originY_ / 2);
  unsigned long popup = 0;
  if (!waitUntil([&] { return (popup = firstMenuWindow()) != 0; }, std::chrono::seconds(3)))
    return MenuEntry::NotOpened;
  int px, py, pw, ph;
  geometry(popup, &px, &py, &pw, &ph);
  Image shot = capture();
  int dark = 0;
  // Reads one pixel row through the entry's middle, over the left half of the menu past its first
  // 20 pixels. A single pixel with all channels below 80 counts as dark caption text, so entryY
  // must cross the letters.
  for (int x = px + 20; x < px + pw / 2 && x < shot.width(); x++) {
    Rgb c = shot.at(x, py + entryY);
    if (c.r < 80 && c.g < 80 && c.b < 80) dark++;
  }
  if (dark > 0 && clickIfEnabled) {
    clickScreen(px + 40, py + entryY);
  } else {
    key("Escape");
    // The next attempt looks for a visible menu window, so this one must be gone first or it would
    // be taken for the new one.
    waitUntil([&] { return firstMenuWindow() == 0; }, std::chrono::seconds(3));
  }
  return dark > 0 ? MenuEntry::Enabled : MenuEntry::Disabled;
}

bool Session::chooseMenuEntry(int barX, int entryY) {
  // The menu is opened afresh for each try, since an entry may become enabled later. The wait ends
  // at the first Enabled, so the entry is clicked once.
  return waitUntil([&] { return openMenuEntry(barX, entryY, true) == MenuEntry::Enabled; });
}

bool Session::menuEntryEnabled(int barX, int entryY) {
  MenuEntry state = MenuEntry::NotOpened;
  // Tries again only while the menu does not open. A disabled entry is an answer and ends the
  // wait.
  waitUntil([&] { return (state = openMenuEntry(barX, entryY, false)) != MenuEntry::NotOpened; });
  return state == MenuEntry::Enabled;
}

bool Session::chooseSubmenuEntry(int barX, int entryY, int subEntryY) {
  return waitUntil([&] {
    clickScreen(originX_ + barX, originY_ / 2);
    unsigned long popup = 0;
    if (!waitUntil([&] { return (popup = firstMenuWindow()) != 0; }, std::chrono::seconds(3)))
      return false;
    int px, py, pw, ph;
    geometry(popup, &px, &py, &pw, &ph);
    // Hovering or clicking an entry with a submenu only highlights it; Right opens the submenu,
    // a second window beside the first.
    clickScreen(px + 40, py + entryY);
    key("Right");
    bool opened = waitUntil([&] { return menuWindows().size() >= 2; }, std::chrono::seconds(3));
    if (!opened) {
      if (getenv("TILVANE_E2E_DEBUG")) capture().save("/tmp/submenu-not-opened.png");
      key("Escape");
      return false;
    }
    for (unsigned long id : menuWindows()) {
      int sx, sy, sw, sh;
      geometry(id, &sx, &sy, &sw, &sh);
      // The submenu is told from its parent by its left edge: for a menu at x = 10 and 200 wide,
      // it must start right of 110.
      if (sx > px + pw / 2) {
        clickScreen(sx + 40, sy + subEntryY);
        return true;
      }
    }
    // One Escape for each of the two open levels, so that the next try starts with the menus
    // closed.
    key("Escape");
    key("Escape");
    return false;
  });
}

// Returns without waiting for the new size; poll windowSize() or clientSize() before relying on
// it.
void Session::resizeWindow(int w, int h) {
  xdotool("windowsize " + std::to_string(window_) + " " + std::to_string(w) + " " +
          std::to_string(h));
}

}  // namespace e2e
