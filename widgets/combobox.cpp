/*
 * Runs a drop-down list that opens in place: one press enlarges the widget and its splitter pane,
 * and later presses scroll, pick an entry or close it again. getIndex() turns a window position
 * into a row, and both the press and the hover code build on it. `top` is the first visible entry,
 * set on opening and moved by the arrow rows; `hover` tells the drawing code what to highlight.
 */
#include "widgets/combobox.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <utility>

#include "shell/general/clock.h"
#include "vela/vela.h"
#include "widgets/splitter.h"

namespace {

constexpr int kRow = 28;
// These codes share `hover` and the result of getIndex() with entry indexes, so they must stay
// negative.
constexpr int kTopArrow = -1;
constexpr int kBottomArrow = -2;
constexpr int kClosedBox = -3;
constexpr int kNothing = -4;

}  // namespace

T_Combobox::T_Combobox(int most, ALLEGRO_COLOR box, ALLEGRO_COLOR text, ALLEGRO_COLOR hovered)
    : maxShow(most < 0 ? 5 : most), boxColour(box), textColour(text), hoverColour(hovered) {
  x = 0;
  y = 0;
  height = kRow;
}

T_Combobox::~T_Combobox() = default;

void T_Combobox::addValue(std::string value) { values.push_back(std::move(value)); }

void T_Combobox::clearValues() { values.clear(); }

void T_Combobox::setNumItems(int n) {
  values.clear();
  for (int i = 0; i < n; i++) values.push_back("Layer " + std::to_string(i));
}

int T_Combobox::getShow() const { return std::min(getSize(), maxShow); }

void T_Combobox::setPaneSize(int size) {
  // dynamic_cast turns a null parent into null, so a chooser without a parent and one outside a
  // splitter both end at the early return.
  auto* pane = dynamic_cast<T_Splitter_Panel*>(parent);
  auto* splitter = pane != nullptr ? dynamic_cast<T_Splitter*>(pane->getOwner()) : nullptr;
  if (splitter == nullptr) return;
  splitter->setSplitSize(size, -1);
  vela::resize(nullptr);
}

void T_Combobox::close_combo() {
  open = false;
  hover = kNothing;
  // Set before the pane changes, because setPaneSize() lays the window out again.
  height = kRow;
  setPaneSize(kRow);
}

// Measures the open list, whatever the current state. With the widget at y 100 and five entries
// shown the list is 196 high: y 100 to 127 is the top arrow, y 170 gives 70 / 28 = 2 and so index
// 1, y 268 gives row 6, the bottom arrow, and y 296 is outside.
int T_Combobox::getIndex(int px, int py) {
  int wx = 0;
  int wy = 0;
  vela::determineAbsolutePosition(this, &wx, &wy);
  const int n = getShow();
  const int listHeight = kRow * n + 2 * kRow;
  // Positions above the widget must be rejected before the division, which truncates toward zero:
  // -5 / 28 is 0 and would count as the top arrow.
  if (px < wx || py < wy || static_cast<float>(px - wx) > width || py - wy >= listHeight) {
    return kNothing;
  }
  const int row = (py - wy) / kRow;
  if (row == 0) return kTopArrow;
  if (row == n + 1) return kBottomArrow;
  return row - 1;
}

// ---------------------------------------------------------------------------------------
// Input

void T_Combobox::mouseDown(int rx, int, int ax, int ay, int button) {
  if (button != 1) return;
  const double now = timing::clockSeconds();
  if (now < nextClickTime) return;
  // Stored before the press is acted on, so a copy arriving right after the opening press cannot
  // act on the list it opened.
  nextClickTime = now + 0.05;

  const int n = getShow();
  const int size = getSize();
  if (!open) {
    // A press elsewhere does not open a closed list.
    if (rx < 0) return;
    // The list draws over its neighbours only when its top-level widget is drawn last.
    vela::VelaWidget* topLevel = vela::getTopLevelParent(this);
    (topLevel != nullptr ? topLevel : this)->raise();
    height = static_cast<float>(kRow * n + 2 * kRow);
    setPaneSize(kRow * n + 2 * kRow);
    open = true;
    // Centres the selection where possible. With 20 entries, five shown, selection 10 gives top 8,
    // selection 1 gives 0, and selection 19 gives 15 so that the last page is full.
    top = selected + n / 2 < size ? std::max(0, selected - n / 2) : size - n;
    // The pressed row has just become the top arrow row, so the pointer is already on it.
    hover = kTopArrow;
    return;
  }

  // Uses the absolute position because rx is -1 for a press elsewhere; such a press yields
  // kNothing and closes the list without calling back.
  const int index = getIndex(ax, ay);
  if (index == kTopArrow) {
    if (top > 0) top--;
  } else if (index == kBottomArrow) {
    // The last start is size - n: 20 entries shown five at a time stop at 15.
    if (top < size - n) top++;
  } else if (index >= 0) {
    selected = top + index;
    // Runs after `selected` is updated, so the callback can read the new choice, and while the
    // list is still open. Picking the current entry again calls it too.
    if (callback != nullptr) callback(selected);
    close_combo();
  } else {
    close_combo();
  }
}

void T_Combobox::mouseMove(int rx, int, int ax, int ay) {
  if (open) {
    hover = getIndex(ax, ay);
    // Only entry rows are shifted by the scroll position; the arrow codes must stay as they are.
    if (hover >= 0) hover += top;
    return;
  }
  hover = rx >= 0 ? kClosedBox : kNothing;
}

// ---------------------------------------------------------------------------------------
// Drawing. The clip is widened to the whole window so that an open list is not cut by its
// pane.

void T_Combobox::draw(int ax, int ay) {
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  // Kept so that the caller's clip is back in force once the list is drawn.
  vela::getClip(&cx, &cy, &cw, &ch);
  int sw = 0;
  int sh = 0;
  vela::getScreenSize(&sw, &sh);
  vela::setClip(0, 0, sw + 2, sh);
  if (open) {
    drawOpen(static_cast<float>(ax), static_cast<float>(ay));
  } else {
    drawClosed(static_cast<float>(ax), static_cast<float>(ay));
  }
  vela::setClip(cx, cy, cw, ch);
}

void T_Combobox::drawClosed(float fx, float fy) {
  al_draw_filled_rectangle(fx, fy, fx + width + 1, fy + kRow,
                           hover == kClosedBox ? hoverColour : boxColour);
  const float cx = fx + width - 15;
  al_draw_filled_triangle(cx, fy + 2, cx - 9, fy + 11, cx + 9, fy + 11, textColour);
  al_draw_filled_triangle(cx - 9, fy + 16, cx + 9, fy + 16, cx, fy + 25, textColour);
  ALLEGRO_FONT* f = vela::getFont();
  // setSelected does no range check, so an index past the entries shows no text.
  if (f != nullptr && selected >= 0 && selected < getSize()) {
    al_draw_text(f, textColour, fx + 4, fy + 4, ALLEGRO_ALIGN_LEFT,
                 values[static_cast<size_t>(selected)].c_str());
  }
}

void T_Combobox::drawOpen(float fx, float fy) {
  const ALLEGRO_COLOR pressed = al_map_rgb(0, 39, 255);
  const int n = getShow();
  const int size = getSize();
  const float mid = fx + width / 2;

  al_draw_filled_rectangle(fx, fy, fx + width + 1, fy + kRow,
                           hover == kTopArrow ? pressed : boxColour);
  // An arrow takes the hover colour when there is nothing further to scroll to in its direction.
  al_draw_filled_triangle(mid, fy + 5, mid - 9, fy + 23, mid + 9, fy + 23,
                          top > 0 ? textColour : hoverColour);

  const float bottom = fy + static_cast<float>(kRow * n + kRow);
  al_draw_filled_rectangle(fx, bottom, fx + width + 1, bottom + kRow,
                           hover == kBottomArrow ? pressed : boxColour);
  al_draw_filled_triangle(mid - 9, bottom + 5, mid + 9, bottom + 5, mid, bottom + 23,
                          top + n < size ? textColour : hoverColour);

  ALLEGRO_FONT* f = vela::getFont();
  for (int k = 0; k < n; k++) {
    const int entry = top + k;
    // The extra row skips the top arrow, matching the row arithmetic in getIndex().
    const float rowTop = fy + static_cast<float>(kRow + kRow * k);
    const bool hovered = entry == hover;
    al_draw_filled_rectangle(fx, rowTop, fx + width + 1, rowTop + kRow,
                             hovered ? hoverColour : boxColour);
    // The entries can be replaced while the list is open, which may leave `top` beyond the new
    // end; such rows get a background but no text.
    if (f == nullptr || entry < 0 || entry >= size) continue;
    const std::string text =
        (entry == selected ? "*" : "") + values[static_cast<size_t>(entry)];
    al_draw_text(f, hovered ? al_map_rgb(255, 255, 255) : textColour, fx + 4, rowTop + 4,
                 ALLEGRO_ALIGN_LEFT, text.c_str());
  }
}
