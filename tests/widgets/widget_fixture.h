#pragma once
// Shared pieces of the widget tests: a fixture with a fresh toolkit, a recording widget and a
// memory bitmap to draw on and read back.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_ui.h"
#include "vela/vela.h"

namespace widgets_test {

using Log = std::vector<std::string>;

// Records pointer, wheel and key calls as text: "down 3,4 @13,14 b1", "move -1,-1 @0,0",
// "up ...", "scroll dz1 dw0", "keyDown 12", "keyChar 12". Moves are logged unless `logMoves`
// is cleared; wheel calls with no change are left out.
class Recorder : public vela::VelaWidget {
 public:
  explicit Recorder(Log* log, std::string name = "");
  ~Recorder() override;

  Log* log;
  std::string name;
  bool logMoves = true;

  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseScroll(int z, int w, int dz, int dw) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;
  void keyDown(int keyCode) override;
  bool keyChar(int keyCode, int unichar) override;

 private:
  void add(const std::string& text);
};

// A fresh toolkit with one empty layer, an 800 x 600 screen, the clock at 100 s, no held
// keys, the scripted native interface and the shell's settings at their defaults.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScriptedUi ui;
};

// A memory bitmap that is the drawing target while the object lives, cleared to a background
// colour.
class Raster {
 public:
  Raster(int w, int h, ALLEGRO_COLOR background);
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  // "r,g,b" of a pixel, for readable failure messages.
  std::string rgb(int px, int py) const;
  // Bounding box of the pixels of colour "r,g,b": left, top, right, bottom (inclusive); all
  // -1 when there are none.
  std::vector<int> boxOf(const std::string& colour) const;
  // Number of pixels of colour "r,g,b" in the box from (x0, y0) to (x1, y1), inclusive.
  int count(const std::string& colour, int x0, int y0, int x1, int y1) const;

 private:
  ALLEGRO_BITMAP* bitmap;
  ALLEGRO_BITMAP* previous;
};

// "r,g,b" of a colour as it lands in an 8-bit pixel.
std::string rgb(ALLEGRO_COLOR colour);

// Feeds a key event through the toolkit, which also keeps the held-key table.
void sendKey(ALLEGRO_EVENT_TYPE type, int keyCode);

// Test names for tables of rows that carry a `name`.
struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace widgets_test
