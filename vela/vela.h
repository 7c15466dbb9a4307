#pragma once
// The vela toolkit runtime: a stack of widget layers, registration, geometry, focus, update,
// drawing, clipping, screen size and scale, and event translation with the key state.
//
// Index 0 of the stack is the top layer. Registration, lookups, event delivery, update,
// resize, remove, raise and lower work on the top layer's registry only; drawing walks every
// layer. A layer owns the widgets in its registry and deletes them when it is popped.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <vector>

#include "vela/widget.h"

namespace vela {

// First data word of the shell's user event ("close the floating panel of this widget").
// The toolkit defines it but ignores the event.
constexpr int VELA_EVENT_OBJECT = 0;

// One layer of the stack.
struct Vela {
  std::vector<VelaWidget*> widgets;
  bool hidden = false;
};

// Layers.
void init(ALLEGRO_DISPLAY* display);
void push();
bool pop();
void shutdown();
void hide();
void unhide();
ALLEGRO_DISPLAY* getDisplay();
// The top layer's registry (for containers and tests); null before init.
std::vector<VelaWidget*>* getWidgets();

// Registration.
void setNewWidgetParent(VelaWidget* parent);
VelaWidget* getNewWidgetParent();
void addWidget(VelaWidget* widget);
std::vector<VelaWidget*> findChildren(VelaWidget* widget);
bool isDeepChild(VelaWidget* widget, VelaWidget* ancestor);
VelaWidget* getTopLevelParent(VelaWidget* widget);

// Geometry, in toolkit coordinates.
void determineAbsolutePosition(VelaWidget* widget, int* ax, int* ay);
bool pointOnWidget(VelaWidget* widget, int px, int py);
VelaWidget* determineTopLevelOwner(int px, int py);
bool checkBoxCollision(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
void centerWidget(VelaWidget* widget, int cx, int cy);
void translateAll(int dx, int dy);
void resize(VelaWidget* widget);

// Screen size, scale and offset.
void setScreenSize(int w, int h);
void getScreenSize(int* w, int* h);
void setScale(float sx, float sy);
void setOffset(float ox, float oy);
// Display pixels to toolkit pixels and back, in place; bufferToScreenPos does not look at its
// two ints.
void convertMousePosition(int* px, int* py);
void bufferToScreenPos(int* px, int* py, int, int);

// Focus.
void setFocus(VelaWidget* widget);
void setFocusLosingGaining(VelaWidget* widget);
VelaWidget* getFocussedWidget();
void setFocusOrder(std::vector<VelaWidget*> order);
void focusNext();
void focusPrevious();
void setFocusWrap(bool wrap);

// Update.
VelaWidget* update();
std::vector<VelaWidget*> updateAll();

// Drawing.
void draw();
void drawRect(int x, int y, int w, int h);
void addPreDrawWidget(VelaWidget* widget);
void addPostDrawWidget(VelaWidget* widget);
void drawFocusRectangle(int x, int y, int w, int h);

// Clipping, given in toolkit coordinates.
void setClip(int x, int y, int w, int h);
void setClippedClip(int x, int y, int w, int h);
void clearClip();
void getClip(int* x, int* y, int* w, int* h);
bool isClipSet();

// Shared handles and time.
void setFont(ALLEGRO_FONT* font);
ALLEGRO_FONT* getFont();
int currentTimeMillis();

// Events and input state.
void handleEvent(void* event);
void handleEvent_pretransformed(void* event);
void maybe_make_mouse_event(ALLEGRO_EVENT* event);
bool isKeyDown(int keyCode);
void clearKeyState();
void releaseKeysAndButtons();
void flush();

// Directional navigation (used by the event and repeat code).
VelaWidget* getWidgetInDirection(VelaWidget* focussed, int dx, int dy);
void handleJoyAxisRepeat(int axis, float value);

}  // namespace vela
