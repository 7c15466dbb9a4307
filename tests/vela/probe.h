#pragma once
// Test widgets for the toolkit's tests: Probe records every handler call it receives as
// "name.handler(args)" in a shared log; Container places its parts at fixed offsets from
// itself, as the program's containers do. VelaTest gives each test a fresh toolkit with one
// empty layer, an 800 x 600 screen, scale 1, offset 0 and a clock set to 100 s.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vela/vela.h"

namespace vela_test {

using Log = std::vector<std::string>;

std::string formatCall(const std::string& name, const char* op, std::initializer_list<double> args);

class Probe : public vela::VelaWidget {
 public:
  Probe(std::string name, Log* log, float px, float py, float w, float h);
  ~Probe() override;

  std::string name;
  Log* log;
  bool focusable = false;
  bool eatsKeyChar = false;
  bool eatsAxisRepeat = false;
  vela::VelaWidget* updateResult = nullptr;
  bool* destroyed = nullptr;  // set to true by the destructor when not null

  void draw(int ax, int ay) override { rec("draw", {double(ax), double(ay)}); }
  void preDraw(int ax, int ay) override { rec("preDraw", {double(ax), double(ay)}); }
  void postDraw(int ax, int ay) override { rec("postDraw", {double(ax), double(ay)}); }
  vela::VelaWidget* update() override;
  void translate(int dx, int dy) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseScroll(int z, int w, int dz, int dw) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;
  void keyDown(int k) override { rec("keyDown", {double(k)}); }
  void keyUp(int k) override { rec("keyUp", {double(k)}); }
  bool keyChar(int k, int u) override;
  void joyButtonDown(int b) override { rec("joyButtonDown", {double(b)}); }
  void joyButtonDownRepeat(int b) override { rec("joyButtonDownRepeat", {double(b)}); }
  void joyButtonUp(int b) override { rec("joyButtonUp", {double(b)}); }
  void joyAxis(int s, int a, float p) override { rec("joyAxis", {double(s), double(a), p}); }
  bool joyAxisRepeat(int s, int a, float v) override;
  bool acceptsFocus() override { return focusable; }
  void losingFocus() override { rec("losingFocus", {}); }
  void gainingFocus() override { rec("gainingFocus", {}); }

 private:
  void rec(const char* op, std::initializer_list<double> args);
};

// Parts are placed at (offset x, offset y) from the container's own absolute position.
class Container : public Probe {
 public:
  using Probe::Probe;
  void place(vela::VelaWidget* part, int ox, int oy) { parts.push_back({part, {ox, oy}}); }
  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;

 private:
  std::vector<std::pair<vela::VelaWidget*, std::pair<int, int>>> parts;
};

ALLEGRO_EVENT mouseEvent(ALLEGRO_EVENT_TYPE type, int x, int y, int button = 1);
ALLEGRO_EVENT keyEvent(ALLEGRO_EVENT_TYPE type, int keyCode, int unichar = 0);
ALLEGRO_EVENT joyAxisEvent(int stick, int axis, float pos);
ALLEGRO_EVENT joyButtonEvent(ALLEGRO_EVENT_TYPE type, int button);
ALLEGRO_EVENT touchEvent(ALLEGRO_EVENT_TYPE type, float x, float y);

// Names the instances of a TEST_P by the `name` member of their row.
struct RowName {
  template <class Info>
  std::string operator()(const Info& i) const {
    return i.param.name;
  }
};

class VelaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a new Probe (or Container) under `parent` and returns it; the layer owns it.
  Probe* add(const std::string& name, float px, float py, float w, float h,
             vela::VelaWidget* parent = nullptr);
  Container* addContainer(const std::string& name, float px, float py, float w, float h,
                          vela::VelaWidget* parent = nullptr);
  void send(ALLEGRO_EVENT event) { vela::handleEvent(&event); }
  // The registry of the top layer as names.
  std::vector<std::string> registryNames() const;
  // The log entries of one widget, in order.
  Log callsOf(const std::string& name) const;
  void clearLog() { log.clear(); }

  Log log;
};

}  // namespace vela_test
