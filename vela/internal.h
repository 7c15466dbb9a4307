#pragma once
// State and helpers shared by the toolkit's own source files. Not part of the toolkit's
// interface: widgets and the rest of the program use vela.h only.
#include <cstddef>
#include <vector>

#include "vela/vela.h"

namespace vela::internal {

// The lists whose widgets get preDraw / postDraw around the main pass (one for all layers).
std::vector<VelaWidget*>& preDrawList();
std::vector<VelaWidget*>& postDrawList();
// The layer stack, index 0 on top.
std::vector<Vela*>& layers();

// Display pixels per toolkit pixel.
float xScale();
float yScale();

// Held joystick button and stick 0 push; times are timing::clockSeconds() values.
struct JoyHoldState {
  bool buttonDown = false;
  int buttonDownNum = 0;
  int buttonDownCount = 0;
  double buttonDownTime = 0.0;
  bool axisDown = false;
  int axisStick = 0;
  int axisAxis = 0;
  int axisDownXdir = 0;
  int axisDownYdir = 0;
  int axisDownCount = 0;
  double axisDownTime = 0.0;
};
JoyHoldState& joyHold();

// The repeat step for a held joystick button and a held push; vela::update runs it first.
void inputRepeatStep();

// Calls fn on each top-level widget of the top layer in registry order. The registry is
// looked up again before every call and walked by index, so fn may add or remove widgets.
template <class Fn>
void forEachTopLevel(Fn&& fn) {
  for (std::size_t i = 0;; ++i) {
    std::vector<VelaWidget*>* reg = getWidgets();
    if (reg == nullptr || i >= reg->size()) return;
    VelaWidget* w = (*reg)[i];
    if (w != nullptr && w->getParent() == nullptr) fn(w);
  }
}

// As forEachTopLevel, but stops at the first widget for which fn returns true.
template <class Fn>
bool anyTopLevel(Fn&& fn) {
  for (std::size_t i = 0;; ++i) {
    std::vector<VelaWidget*>* reg = getWidgets();
    if (reg == nullptr || i >= reg->size()) return false;
    VelaWidget* w = (*reg)[i];
    if (w != nullptr && w->getParent() == nullptr && fn(w)) return true;
  }
}

// As forEachTopLevel, but for every registered widget, top-level or not.
template <class Fn>
void forEachRegistered(Fn&& fn) {
  for (std::size_t i = 0;; ++i) {
    std::vector<VelaWidget*>* reg = getWidgets();
    if (reg == nullptr || i >= reg->size()) return;
    if (VelaWidget* w = (*reg)[i]) fn(w);
  }
}

}  // namespace vela::internal
