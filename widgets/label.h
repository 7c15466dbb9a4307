#pragma once
// T_Label: one or more lines of text. In status mode (the window's status line) it draws a
// separator above the text and insets the text by 5 pixels.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <string>
#include <vector>

#include "vela/widget.h"

class T_Label : public vela::VelaWidget {
 public:
  // Takes the toolkit's font as it is at construction.
  T_Label(std::string text, ALLEGRO_COLOR colour);
  ~T_Label() override;

  // Both split the text at each "\n"; the part after the last one is a line only if it is
  // not empty, so "" gives no lines and a trailing newline adds none.
  void setText(std::string text);
  void setLines(std::string text);
  std::vector<std::string> getLines() const { return lines; }
  // The empty string for an index out of range.
  std::string getLine(int i) const;
  void setFont(ALLEGRO_FONT* f) { font = f; }
  ALLEGRO_FONT* getFont() const { return font; }
  void setIndent(int pixels) { indent = pixels; }
  void setStatus(bool value) { status = value; }

  void draw(int ax, int ay) override;

 protected:
  std::vector<std::string> lines;
  ALLEGRO_COLOR colour;
  bool status = false;
  ALLEGRO_FONT* font;
  int indent = 0;
};
