/*
 * Implements small dialogs in which numbers are typed and then confirmed or cancelled. InputGetter
 * turns key presses into edits of the current string, and its button presses into the Enter and
 * Escape keys, so both routes share one path: validate, apply through the installed host, close.
 * The subclasses supply the fields, their layout and the range messages. One `cursor` serves
 * whichever field is being edited and must stay within that text. InputGetterDummy is the shadowed
 * panel that holds its content as `child` at its own origin.
 */
#include "widgets/input_getter.h"

#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>
#include <cstdlib>

#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"

namespace {

// Three digits are enough for 256 but also let 257 to 999 be typed; inRange() rejects those on
// Enter.
constexpr int kMaxDigits = 3;
constexpr int kMinValue = 1;
constexpr int kMaxValue = 256;
constexpr int kDialogWidth = 240;

// Never deleted here. While it is null, confirmed values are dropped without effect.
T_ValueDialogHost* installedHost = nullptr;

// The colours are functions, so no Allegro call runs during static initialisation.
ALLEGRO_COLOR black() { return al_map_rgb(0, 0, 0); }
ALLEGRO_COLOR white() { return al_map_rgb(255, 255, 255); }
ALLEGRO_COLOR blue() { return al_map_rgb(0, 0, 255); }
ALLEGRO_COLOR editedOutline() { return al_map_rgb(255, 0, 39); }

// A missing font counts as zero height and width, so layout and hit testing still work without
// text.
int lineHeight(ALLEGRO_FONT* f) { return f ? al_get_font_line_height(f) : 0; }
int textWidth(ALLEGRO_FONT* f, const std::string& s) {
  return f ? al_get_text_width(f, s.c_str()) : 0;
}

void drawText(ALLEGRO_FONT* f, ALLEGRO_COLOR colour, float x, float y, int flags,
              const std::string& s) {
  if (f) al_draw_text(f, colour, x, y, flags, s.c_str());
}

// Leading zeros are accepted: "007" reads as 7. "0", "257" and an empty field fail.
bool inRange(const std::string& text) {
  if (text.empty()) return false;
  int value = std::atoi(text.c_str());
  return value >= kMinValue && value <= kMaxValue;
}

// Relies on Allegro numbering the digit keys consecutively, in the main row as well as on the
// keypad. The result is 0 to 9, or -1 for other keys.
int digitOf(int keyCode) {
  if (keyCode >= ALLEGRO_KEY_0 && keyCode <= ALLEGRO_KEY_9) return keyCode - ALLEGRO_KEY_0;
  if (keyCode >= ALLEGRO_KEY_PAD_0 && keyCode <= ALLEGRO_KEY_PAD_9)
    return keyCode - ALLEGRO_KEY_PAD_0;
  return -1;
}

// The field outline: the field's text box from x + 121.5 to x + 227.5.
void drawOutline(float ax, float ay, float top, float bottom, ALLEGRO_COLOR colour) {
  // The half-pixel coordinates centre the one-pixel line on whole pixels, which keeps it sharp.
  al_draw_rectangle(ax + 121.5f, ay + top, ax + 227.5f, ay + bottom, colour, 1);
}

}  // namespace

void setValueDialogHost(T_ValueDialogHost* host) { installedHost = host; }
T_ValueDialogHost* valueDialogHost() { return installedHost; }

// ---------------------------------------------------------------------------------------
// InputGetter

InputGetter::InputGetter(int w, int h) : cursor(0) {
  width = static_cast<float>(w);
  height = static_cast<float>(h);
}

InputGetter::~InputGetter() = default;

// Only asks for the dialog to be closed, by an event that carries this widget. The flag is set
// first so that handle_event() ignores input arriving before that event is handled.
void InputGetter::close() {
  closing = true;
  pushEvent(0, this);
}

void InputGetter::handle_event(ALLEGRO_EVENT* event) {
  if (closing) return;
  if (event->type == ALLEGRO_EVENT_KEY_DOWN) {
    switch (event->keyboard.keycode) {
      case ALLEGRO_KEY_ESCAPE:
        close();
        break;
      case ALLEGRO_KEY_ENTER:
      case ALLEGRO_KEY_PAD_ENTER: {
        // An empty message means the input is valid. Invalid input is reported and not applied;
        // the dialog closes in both cases.
        std::string message = validate();
        if (!message.empty()) {
          native::ui().messageBox(display, "Invalid Input", message, "", nullptr, 0);
          // Keys released while the native box has the keyboard may not be reported to this
          // window, so the stored key state is reset.
          vela::clearKeyState();
        } else {
          set_values();
        }
        close();
        break;
      }
      case ALLEGRO_KEY_TAB:
        switch_fields();
        break;
      default:
        // The field's string is passed by reference, so the edit changes it in place.
        handle_key(get_current_string(), event);
        break;
    }
  } else if (event->type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN) {
    handle_mouse_down(event->mouse.x, event->mouse.y);
  }
}

// Keeps 0 <= cursor <= length, where cursor is the index at which the next digit goes in. Typing 5
// into "12" with the cursor at 1 gives "152" and cursor 2. string::insert throws when the index
// lies past the end, so code that changes the current field must also set the cursor.
void InputGetter::handle_key(std::string& text, ALLEGRO_EVENT* event) {
  const int key = event->keyboard.keycode;
  const int length = static_cast<int>(text.size());
  const int digit = digitOf(key);
  if (digit >= 0) {
    // A full field ignores further digits until one is deleted.
    if (length < kMaxDigits) {
      text.insert(static_cast<size_t>(cursor), 1, static_cast<char>('0' + digit));
      cursor++;
    }
    return;
  }
  switch (key) {
    case ALLEGRO_KEY_LEFT:
      if (cursor > 0) cursor--;
      break;
    case ALLEGRO_KEY_RIGHT:
      if (cursor < length) cursor++;
      break;
    case ALLEGRO_KEY_BACKSPACE:
      // Backspace removes the digit before the cursor and moves back with it: "152" at cursor 2
      // becomes "12" at cursor 1. Delete would give "15" and leave the cursor at 2.
      if (length > 0 && cursor > 0) {
        text.erase(static_cast<size_t>(cursor - 1), 1);
        cursor--;
      }
      break;
    case ALLEGRO_KEY_DELETE:
      if (cursor < length) text.erase(static_cast<size_t>(cursor), 1);
      break;
    default:
      break;
  }
}

// The captions "OK" and "Cancel", 20 pixels apart, are centred on the dialog; each button
// reaches 7 pixels beyond its caption on both sides.
InputGetter::Buttons InputGetter::buttons(ALLEGRO_FONT* f, float ax) const {
  const int wOK = textWidth(f, "OK");
  const int wC = textWidth(f, "Cancel");
  // Half the width of both captions and their gap. With captions 20 and 40 wide on a 240-pixel
  // dialog at 0, h is 40 and left is 80, so OK spans 73 to 107 and Cancel 113 to 167.
  const int h = (wOK + wC + 20) / 2;
  const float left = ax + width / 2 - static_cast<float>(h);
  Buttons b{};
  b.okLeft = left - 7;
  b.okRight = left + static_cast<float>(wOK) + 7;
  b.cancelLeft = left + static_cast<float>(wOK) + 13;
  b.cancelRight = left + static_cast<float>(wOK + 20 + wC) + 7;
  b.captionX = left;
  b.cancelCaptionX = left + static_cast<float>(wOK + 20);
  return b;
}

void InputGetter::drawButtons(ALLEGRO_FONT* f, float ax, float ay, float top, float bottom,
                              float captionTop) const {
  // pressButtons() uses the same function, so with the same font the drawn and the pressed areas
  // agree from left to right.
  const Buttons b = buttons(f, ax);
  al_draw_filled_rectangle(b.okLeft, ay + top, b.okRight, ay + bottom, blue());
  al_draw_filled_rectangle(b.cancelLeft, ay + top, b.cancelRight, ay + bottom, blue());
  drawText(f, white(), b.captionX, ay + captionTop, ALLEGRO_ALIGN_LEFT, "OK");
  drawText(f, white(), b.cancelCaptionX, ay + captionTop, ALLEGRO_ALIGN_LEFT, "Cancel");
}

// `top` and `lastRow` are relative to the dialog, and lastRow still counts as inside, so callers
// pass one less than the bottom they draw. True means a button took the press.
bool InputGetter::pressButtons(ALLEGRO_FONT* f, int px, int py, int ax, int ay, int top,
                               int lastRow) {
  if (py < ay + top || py > ay + lastRow) return false;
  const Buttons b = buttons(f, static_cast<float>(ax));
  const float fx = static_cast<float>(px);
  if (fx >= b.okLeft && fx < b.okRight) {
    // Acting through a key event gives the button the same validation and closing as the keyboard.
    pressKey(ALLEGRO_KEY_ENTER);
    return true;
  }
  if (fx >= b.cancelLeft && fx < b.cancelRight) {
    pressKey(ALLEGRO_KEY_ESCAPE);
    return true;
  }
  return false;
}

void InputGetter::pressKey(int keyCode) {
  // Zeroed first; the event type and key code set below are what the key path in handle_event()
  // reads.
  ALLEGRO_EVENT key{};
  key.type = ALLEGRO_EVENT_KEY_DOWN;
  key.keyboard.type = ALLEGRO_EVENT_KEY_DOWN;
  key.keyboard.keycode = keyCode;
  handle_event(&key);
}

void InputGetter::drawField(ALLEGRO_FONT* f, const std::string& text, float ax, float ay,
                            float textTop, float cursorTop, float cursorBottom,
                            bool editing) const {
  drawText(f, black(), ax + 225, ay + textTop, ALLEGRO_ALIGN_RIGHT, text);
  if (!editing) return;
  // The text is right-aligned at 225, so the cursor's place is the text's left end plus the width
  // of what precedes the cursor: 30 pixels of text with 10 before the cursor puts it at 205.
  const float cx = ax + 225 - static_cast<float>(textWidth(f, text)) +
                   static_cast<float>(textWidth(f, text.substr(0, static_cast<size_t>(cursor))));
  al_draw_line(cx, ay + cursorTop, cx, ay + cursorBottom, blue(), 2);
}

// ---------------------------------------------------------------------------------------
// TileSizeGetter

TileSizeGetter::TileSizeGetter(ALLEGRO_FONT* f, int tileSize)
    : InputGetter(kDialogWidth, 2 * lineHeight(f) + 88), text(std::to_string(tileSize)), font(f) {
  // Starts behind the last digit, so Backspace works at once.
  cursor = static_cast<int>(text.size());
}

TileSizeGetter::~TileSizeGetter() = default;

void TileSizeGetter::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  const float lh = static_cast<float>(lineHeight(font));
  drawText(font, black(), fx + 15, fy + 15, ALLEGRO_ALIGN_LEFT, "Tile Size:");
  drawOutline(fx, fy, 13.5f, lh + 15.5f, editedOutline());
  drawField(font, text, fx, fy, 15, 15, lh + 14, true);
  // These rows must match handle_mouse_down(). At a line height of 16 the buttons are drawn from
  // 44 to 74, and presses count on rows 44 to 73.
  drawButtons(font, fx, fy, lh + 28, 2 * lh + 42, lh + 34);
}

std::string TileSizeGetter::validate() {
  if (inRange(text)) return "";
  char message[64];
  std::snprintf(message, sizeof message, "Tiles must be between %d and %d pixels.", kMinValue,
                kMaxValue);
  return message;
}

// Called after validate() has returned an empty message, so the number is within 1 to 256.
void TileSizeGetter::set_values() {
  if (T_ValueDialogHost* host = valueDialogHost()) host->applyTileSize(std::atoi(text.c_str()));
}

void TileSizeGetter::handle_mouse_down(int px, int py) {
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(this, &ax, &ay);
  const int lh = lineHeight(font);
  // The result is not needed, since there is no second field that a press could select.
  pressButtons(font, px, py, ax, ay, lh + 28, 2 * lh + 41);
}

// ---------------------------------------------------------------------------------------
// LevelSizeGetter

LevelSizeGetter::LevelSizeGetter(ALLEGRO_FONT* f)
    : InputGetter(kDialogWidth, 3 * lineHeight(f) + 98),
      widthText(std::to_string(General::areaSize)),
      heightText(std::to_string(General::areaSize)),
      font(f) {
  // Both fields start with the same number, so this position fits either of them.
  cursor = static_cast<int>(widthText.size());
}

LevelSizeGetter::~LevelSizeGetter() = default;

void LevelSizeGetter::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  const float lh = static_cast<float>(lineHeight(font));
  drawText(font, black(), fx + 15, fy + 15, ALLEGRO_ALIGN_LEFT, "Width:");
  drawText(font, black(), fx + 15, fy + lh + 25, ALLEGRO_ALIGN_LEFT, "Height:");
  drawOutline(fx, fy, 13.5f, lh + 15.5f, editingHeight ? black() : editedOutline());
  drawOutline(fx, fy, lh + 23.5f, 2 * lh + 25.5f, editingHeight ? editedOutline() : black());
  // The two flags are opposites, so exactly one field shows the cursor, the one with the coloured
  // outline.
  drawField(font, widthText, fx, fy, 15, 15, lh + 14, !editingHeight);
  drawField(font, heightText, fx, fy, lh + 25, lh + 24, 2 * lh + 25, editingHeight);
  drawButtons(font, fx, fy, 2 * lh + 38, 3 * lh + 52, 2 * lh + 44);
}

std::string LevelSizeGetter::validate() {
  // One bad value rejects the pair, so a map is never requested with only one side checked.
  if (inRange(widthText) && inRange(heightText)) return "";
  char message[64];
  std::snprintf(message, sizeof message, "Maps must be between %dx%d and %dx%d.", kMinValue,
                kMinValue, kMaxValue, kMaxValue);
  return message;
}

void LevelSizeGetter::set_values() {
  if (T_ValueDialogHost* host = valueDialogHost())
    host->makeNewMap(std::atoi(widthText.c_str()), std::atoi(heightText.c_str()));
}

void LevelSizeGetter::switch_fields() {
  editingHeight = !editingHeight;
  // The cursor must be placed anew for the other text: index 3, valid in "256", would lie past the
  // end of "8".
  cursor = text_len();
}

void LevelSizeGetter::handle_mouse_down(int px, int py) {
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(this, &ax, &ay);
  const int lh = lineHeight(font);
  // Buttons come first, and a press on one may already have closed the dialog, so field selection
  // is skipped.
  if (pressButtons(font, px, py, ax, ay, 2 * lh + 38, 3 * lh + 51)) return;
  const float rx = static_cast<float>(px - ax);
  const float ry = static_cast<float>(py - ay);
  // The clickable width is two pixels narrower on each side than the drawn outline, while the
  // vertical limits below equal it. At a line height of 16 the width field takes rows 14 to 31 and
  // the height field rows 40 to 57; a press between them changes nothing.
  if (rx < 123.5f || rx > 225.5f) return;
  const float flh = static_cast<float>(lh);
  if (ry >= 13.5f && ry <= flh + 15.5f) {
    editingHeight = false;
    cursor = text_len();
  } else if (ry >= flh + 23.5f && ry <= 2 * flh + 25.5f) {
    editingHeight = true;
    cursor = text_len();
  }
}

// ---------------------------------------------------------------------------------------
// InputGetterDummy

InputGetterDummy::InputGetterDummy() = default;

InputGetterDummy::~InputGetterDummy() = default;

void InputGetterDummy::setPosition(int px, int py) {
  x = static_cast<float>(px);
  y = static_cast<float>(py);
}

void InputGetterDummy::setSize(int w, int h) {
  width = static_cast<float>(w);
  height = static_cast<float>(h);
}

// The content sits at the panel's origin, so its position is the panel's own; other widgets are
// looked for inside the content. When the answer is false for want of a child, the outputs stay
// untouched.
bool InputGetterDummy::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  if (child == nullptr) return false;
  if (widget == child) {
    vela::determineAbsolutePosition(this, ax, ay);
    return true;
  }
  return child->getAbsoluteChildPosition(widget, ax, ay);
}

void InputGetterDummy::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  // The translucent shadow goes first, so the white panel covers all of it but a five-pixel strip
  // at the right and bottom.
  al_draw_filled_rectangle(fx + 5, fy + 5, fx + width + 5, fy + height + 5,
                           al_map_rgba(0, 0, 0, 100));
  al_draw_filled_rectangle(fx, fy, fx + width, fy + height, white());
  const ALLEGRO_COLOR light = al_map_rgba(255, 255, 255, 150);
  const ALLEGRO_COLOR dark = al_map_rgba(0, 0, 0, 150);
  // Light top and left edges with dark right and bottom ones make the panel look raised.
  al_draw_line(fx, fy + 0.5f, fx + width, fy + 0.5f, light, 1);
  al_draw_line(fx + 0.5f, fy, fx + 0.5f, fy + height - 1, light, 1);
  al_draw_line(fx + width - 0.5f, fy + 1, fx + width - 0.5f, fy + height, dark, 1);
  al_draw_line(fx, fy + height - 0.5f, fx + width, fy + height - 0.5f, dark, 1);
}

// The panel keeps the size setSize gave it; only its content is laid out.
void InputGetterDummy::resize() { resize_child(); }

// The panel has a position of its own, so it moves itself as well as passing the shift on, unlike
// the base version.
void InputGetterDummy::translate(int dx, int dy) {
  x += static_cast<float>(dx);
  y += static_cast<float>(dy);
  if (child != nullptr) child->translate(dx, dy);
}
