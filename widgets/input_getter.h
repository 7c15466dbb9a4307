#pragma once
// The two small value-entry dialogs (tile size; width and height of a new map) and the raised
// panel that holds an open one.
//
// A getter takes all of its input through handle_event(), which the shell calls for every
// event while the dialog is open; it overrides none of the widget's input handlers. Pointer
// positions given to it are window positions, compared against the getter's absolute
// position. A getter never deletes itself: when it is done (Escape, Cancel, Enter or OK,
// valid or not) it posts the shell's user event with itself as the widget, and the shell
// removes and deletes the dialog. From then on it takes no more input: keys already queued
// behind the one that closed it (a double-tapped Enter) do nothing.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <string>

#include "vela/widget.h"

// What the dialogs' accepted values do; the map and the tile sheets are the program's, so the
// shell implements it. Without a host accepted values are dropped.
class T_ValueDialogHost {
 public:
  // The tile size dialog accepted `size` (1 to 256).
  virtual void applyTileSize(int size) = 0;
  // The map size dialog accepted `width` by `height` cells (1 to 256 each).
  virtual void makeNewMap(int width, int height) = 0;

 protected:
  virtual ~T_ValueDialogHost() = default;
};

// The host of every dialog (not owned); null for none.
void setValueDialogHost(T_ValueDialogHost* host);
T_ValueDialogHost* valueDialogHost();

class InputGetter : public vela::VelaWidget {
 public:
  InputGetter(int width, int height);
  ~InputGetter() override;

  // Key-down: Escape closes, Enter or keypad Enter validates (showing the message when the
  // values are refused), applies when accepted and closes either way, Tab switches fields,
  // any other key edits the current field. Mouse-button-down, any button: handle_mouse_down.
  // Everything else is ignored, and so is every event once the dialog has asked to close.
  void handle_event(ALLEGRO_EVENT* event);
  // Edits `text` with the key of the key-down `event`: digits (at most three in a field),
  // Left, Right, Backspace, Delete. `cursor` is the insertion position in `text`.
  void handle_key(std::string& text, ALLEGRO_EVENT* event);

  int getCursor() const { return cursor; }
  bool isClosing() const { return closing; }

  // Empty when the entered values are acceptable, else the message to show.
  virtual std::string validate() = 0;
  // Applies accepted values.
  virtual void set_values() = 0;
  // The text of the field being edited.
  virtual std::string& get_current_string() = 0;
  // A press at window position (x, y).
  virtual void handle_mouse_down(int x, int y) = 0;
  // Moves editing to the other field, if there is one.
  virtual void switch_fields() = 0;
  virtual int text_len() = 0;

 protected:
  int cursor;
  bool closing = false;

  // Horizontal extents of the OK and Cancel buttons and the left edges of their captions, for
  // a dialog whose left edge is at ax. Right edges are exclusive.
  struct Buttons {
    float okLeft, okRight, cancelLeft, cancelRight;
    float captionX, cancelCaptionX;
  };
  Buttons buttons(ALLEGRO_FONT* f, float ax) const;
  // `top` and `bottom` are the buttons' edges below the dialog's top (ay).
  void drawButtons(ALLEGRO_FONT* f, float ax, float ay, float top, float bottom,
                   float captionTop) const;
  // Acts on a press that lands on OK or Cancel, whose rows span `top` to `lastRow` below the
  // dialog's top (both inclusive). True when one of them was hit.
  bool pressButtons(ALLEGRO_FONT* f, int px, int py, int ax, int ay, int top, int lastRow);
  void pressKey(int keyCode);
  // Posts the close request; handle_event takes nothing after it.
  void close();
  // The single-line field whose right edge is at x + 225 and whose text top is `textTop`
  // below the dialog's top; the cursor is drawn from `cursorTop` to `cursorBottom` when
  // `editing`.
  void drawField(ALLEGRO_FONT* f, const std::string& text, float ax, float ay, float textTop,
                 float cursorTop, float cursorBottom, bool editing) const;
};

class TileSizeGetter : public InputGetter {
 public:
  // `font` is not owned. The field starts with `tileSize`.
  TileSizeGetter(ALLEGRO_FONT* font, int tileSize);
  ~TileSizeGetter() override;

  const std::string& getText() const { return text; }

  void draw(int ax, int ay) override;
  std::string validate() override;
  // Hands the entered size to the host.
  void set_values() override;
  std::string& get_current_string() override { return text; }
  void handle_mouse_down(int x, int y) override;
  void switch_fields() override {}
  int text_len() override { return static_cast<int>(text.size()); }

 protected:
  std::string text;
  ALLEGRO_FONT* font;
};

class LevelSizeGetter : public InputGetter {
 public:
  // `font` is not owned. Both fields start with the size of a new map.
  explicit LevelSizeGetter(ALLEGRO_FONT* font);
  ~LevelSizeGetter() override;

  const std::string& getWidthText() const { return widthText; }
  const std::string& getHeightText() const { return heightText; }
  bool isEditingHeight() const { return editingHeight; }

  void draw(int ax, int ay) override;
  std::string validate() override;
  // Hands the entered size to the host, which makes a new map of it.
  void set_values() override;
  std::string& get_current_string() override { return editingHeight ? heightText : widthText; }
  void handle_mouse_down(int x, int y) override;
  void switch_fields() override;
  int text_len() override { return static_cast<int>(get_current_string().size()); }

 protected:
  std::string widthText;
  std::string heightText;
  bool editingHeight = false;
  ALLEGRO_FONT* font;
};

// The raised panel of an open dialog. Its child (the dialog's splitter) sits at the panel's
// top-left and fills it; the panel keeps the size and position the shell gives it.
class InputGetterDummy : public vela::VelaWidget {
 public:
  InputGetterDummy();
  ~InputGetterDummy() override;

  void setPosition(int px, int py);
  void setSize(int w, int h);

  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;
  void draw(int ax, int ay) override;
  void resize() override;
  void translate(int dx, int dy) override;
};
