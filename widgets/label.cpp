#include "widgets/label.h"

#include <allegro5/allegro_primitives.h>

#include <utility>

#include "vela/vela.h"

T_Label::T_Label(std::string text, ALLEGRO_COLOR textColour)
    : colour(textColour), font(vela::getFont()) {
  setLines(std::move(text));
}

T_Label::~T_Label() = default;

void T_Label::setText(std::string text) { setLines(std::move(text)); }

void T_Label::setLines(std::string text) {
  lines.clear();
  std::string::size_type start = 0;
  for (std::string::size_type nl = text.find('\n'); nl != std::string::npos;
       nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
}

std::string T_Label::getLine(int i) const {
  if (i < 0 || i >= static_cast<int>(lines.size())) return "";
  return lines[static_cast<size_t>(i)];
}

void T_Label::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  if (status) {
    // The separator sits on the pane's edge, outside the clip the pane set.
    int cx = 0;
    int cy = 0;
    int cw = 0;
    int ch = 0;
    vela::getClip(&cx, &cy, &cw, &ch);
    vela::clearClip();
    al_draw_line(fx - 1, fy + 1, fx + width + 1, fy, al_map_rgb(0, 0, 0), 1);
    vela::setClip(cx, cy, cw, ch);
  }
  // Held drawing batches the glyphs; it is confined to the text because primitives and clip
  // changes are not allowed while drawing is held.
  if (font != nullptr) {
    al_hold_bitmap_drawing(true);
    const float inset = status ? 5.0f : 0.0f;
    const float lineHeight = static_cast<float>(al_get_font_line_height(font));
    float ly = fy + inset;
    for (const std::string& line : lines) {
      al_draw_text(font, colour, fx + static_cast<float>(indent) + inset, ly, ALLEGRO_ALIGN_LEFT,
                   line.c_str());
      ly += lineHeight;
    }
    al_hold_bitmap_drawing(false);
  }
}
