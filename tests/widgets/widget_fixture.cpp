/*
 * Implements the shared test pieces: a widget that turns the calls it receives into log text, a
 * fixture that resets the toolkit and the shell's globals around each test, and a bitmap that
 * takes over drawing and is read back pixel by pixel. Colours are compared as 8-bit "r,g,b" text
 * or values, so expected and drawn colours go through the same rounding.
 */
#include "widget_fixture.h"

#include <cstdio>
#include <utility>

#include "shell/general/clock.h"
#include "shell/general/general.h"

namespace widgets_test {

Recorder::Recorder(Log* l, std::string n) : log(l), name(std::move(n)) {}

Recorder::~Recorder() = default;

void Recorder::add(const std::string& text) { log->push_back(name.empty() ? text : name + " " + text); }

void Recorder::mouseMove(int rx, int ry, int ax, int ay) {
  if (!logMoves) return;
  add("move " + std::to_string(rx) + "," + std::to_string(ry) + " @" + std::to_string(ax) + "," +
      std::to_string(ay));
}

void Recorder::mouseScroll(int, int, int dz, int dw) {
  // A call without wheel change adds nothing, so tests see just real wheel steps.
  if (dz == 0 && dw == 0) return;
  add("scroll dz" + std::to_string(dz) + " dw" + std::to_string(dw));
}

void Recorder::mouseDown(int rx, int ry, int ax, int ay, int button) {
  add("down " + std::to_string(rx) + "," + std::to_string(ry) + " @" + std::to_string(ax) + "," +
      std::to_string(ay) + " b" + std::to_string(button));
}

void Recorder::mouseUp(int rx, int ry, int ax, int ay, int button) {
  add("up " + std::to_string(rx) + "," + std::to_string(ry) + " @" + std::to_string(ax) + "," +
      std::to_string(ay) + " b" + std::to_string(button));
}

void Recorder::keyDown(int keyCode) { add("keyDown " + std::to_string(keyCode)); }

bool Recorder::keyChar(int keyCode, int) {
  add("keyChar " + std::to_string(keyCode));
  return false;
}

// These settings are globals that outlive a test, so each one is set again here. The toolkit is
// initialised first, before its screen, scale and offset are set.
void WidgetTest::SetUp() {
  vela::init(nullptr);
  vela::setScreenSize(800, 600);
  vela::setScale(1, 1);
  vela::setOffset(0, 0);
  vela::setNewWidgetParent(nullptr);
  vela::clearKeyState();
  timing::setTestClock(100.0);
  General::tileSize = 16;
  General::scale = 3;
  reverse_scroll = false;
  display = nullptr;
  mouse_cursor = nullptr;
  help_font = nullptr;
  vela::setFont(nullptr);
}

void WidgetTest::TearDown() {
  vela::shutdown();
  vela::setNewWidgetParent(nullptr);
  vela::clearKeyState();
  // Undoes the test clock, so code that runs after this test does not see a frozen time.
  timing::useRealClock();
  vela::setFont(nullptr);
  help_font = nullptr;
}

Raster::Raster(int w, int h, ALLEGRO_COLOR bg)
    : bitmap(al_create_bitmap(w, h)), previous(al_get_target_bitmap()) {
  // The earlier target was already read in the initialiser list; after this call it could no
  // longer be found out.
  al_set_target_bitmap(bitmap);
  al_clear_to_color(bg);
}

Raster::~Raster() {
  // Switches the target back first, so that the bitmap is no longer being drawn to when it is
  // destroyed.
  al_set_target_bitmap(previous);
  al_destroy_bitmap(bitmap);
}

std::string rgb(ALLEGRO_COLOR colour) {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  al_unmap_rgb(colour, &r, &g, &b);
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// Qualified because the member function of the same name hides the free one.
std::string Raster::rgb(int px, int py) const { return widgets_test::rgb(al_get_pixel(bitmap, px, py)); }

std::vector<int> Raster::boxOf(const std::string& colour) const {
  std::vector<int> box = {-1, -1, -1, -1};
  for (int py = 0; py < al_get_bitmap_height(bitmap); py++) {
    for (int px = 0; px < al_get_bitmap_width(bitmap); px++) {
      if (rgb(px, py) != colour) continue;
      if (box[0] < 0 || px < box[0]) box[0] = px;
      // Rows are scanned from the top, so the first match fixes the top edge and the latest one
      // the bottom. Left and right need comparing, since a later row may reach further.
      if (box[1] < 0) box[1] = py;
      if (px > box[2]) box[2] = px;
      box[3] = py;
    }
  }
  return box;
}

int Raster::count(const std::string& colour, int x0, int y0, int x1, int y1) const {
  int r = 0;
  int g = 0;
  int b = 0;
  // Parsed once and compared as numbers, which avoids building a string for each pixel. A channel
  // that cannot be read stays 0.
  std::sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b);
  int n = 0;
  // Both ends are included: 0 to 699 by 0 to 49 covers 700 * 50 pixels.
  for (int py = y0; py <= y1; py++) {
    for (int px = x0; px <= x1; px++) {
      unsigned char pr = 0;
      unsigned char pg = 0;
      unsigned char pb = 0;
      al_unmap_rgb(al_get_pixel(bitmap, px, py), &pr, &pg, &pb);
      n += (pr == r && pg == g && pb == b) ? 1 : 0;
    }
  }
  return n;
}

void sendKey(ALLEGRO_EVENT_TYPE type, int keyCode) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.keyboard.type = type;
  event.keyboard.keycode = keyCode;
  vela::handleEvent(&event);
}

}  // namespace widgets_test
