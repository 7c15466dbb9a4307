// Selection marks, the marquee, the clipboard, the floating block and their outlines.
//
// Outline segments are in content pixels at the current scale (scroll offset not applied).
// A top edge lies one pixel below its cell's top, a left edge one pixel right of its cell's
// left; right and bottom edges lie on the cell's border.
#include <allegro5/allegro.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "editor/leveleditor.h"
#include "editor/selection_outline.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "vela/vela.h"
#include "widgets/scrollpane.h"

std::vector<T_Leveleditor::Segment> T_Leveleditor::get_marked_bounds(int, int, int, int) const {
  std::vector<Segment> out;
  if (tiles.layers() == 0) return out;
  marked_outline({0, 0, tiles.width(), tiles.height()}, out);
  return out;
}

std::vector<T_Leveleditor::Segment> T_Leveleditor::get_floating_bounds(int, int, int,
                                                                       int) const {
  std::vector<Segment> out;
  floating_outline({0, 0, marquee.block.width(), marquee.block.height()}, out);
  return out;
}

int64_t T_Leveleditor::view_outline(int left, int top, int width, int height,
                                    std::vector<Segment>& out) const {
  out.clear();
  const int t = General::tileSize * General::scale;
  if (marquee.floating) {
    return floating_outline(
        selection_outline::cells_meeting(left, top, width, height, t, marquee.floatX,
                                         marquee.floatY, marquee.block.width(),
                                         marquee.block.height()),
        out);
  }
  if (!marquee.marked || tiles.layers() == 0) return 0;
  return marked_outline(selection_outline::cells_meeting(left, top, width, height, t, 0, 0,
                                                         tiles.width(), tiles.height()),
                        out);
}

// The counters tell which rows and columns hold no mark at all: those are passed over.
int64_t T_Leveleditor::marked_outline(const selection_outline::CellRange& range,
                                      std::vector<Segment>& out) const {
  const bool counted = static_cast<int>(selectedInRow.size()) == tiles.height() &&
                       static_cast<int>(selectedInColumn.size()) == tiles.width();
  return selection_outline::append_outline(
      range, tiles.width(), tiles.height(), 0, 0, General::tileSize * General::scale,
      [this](int c, int r) { return (tiles.at(c, r, 0).flags & TILE_SELECTED) != 0; },
      [this, counted](int r) { return !counted || selectedInRow[r] > 0; },
      [this, counted](int c) { return !counted || selectedInColumn[c] > 0; }, out);
}

int64_t T_Leveleditor::floating_outline(const selection_outline::CellRange& range,
                                        std::vector<Segment>& out) const {
  return selection_outline::append_outline(
      range, marquee.block.width(), marquee.block.height(), marquee.floatX, marquee.floatY,
      General::tileSize * General::scale,
      [this](int j, int i) { return marquee.block.entryCount(j, i) > 0; },
      selection_outline::any_line, selection_outline::any_line, out);
}

// ---------------------------------------------------------------------------------------
// Marks and counters

namespace {

bool shiftHeld() {
  return vela::isKeyDown(ALLEGRO_KEY_LSHIFT) || vela::isKeyDown(ALLEGRO_KEY_RSHIFT);
}
bool altHeld() { return vela::isKeyDown(ALLEGRO_KEY_ALT) || vela::isKeyDown(ALLEGRO_KEY_ALTGR); }

// The level scroll pane the editor sits in, or null outside one (tests, tools).
const T_Scrollpane* paneOf(const vela::VelaWidget* editor) {
  return dynamic_cast<const T_Scrollpane*>(editor->getParent());
}

// The scroll offsets of the editor's view, (0, 0) outside a scroll pane.
std::pair<float, float> viewOffsets(const vela::VelaWidget* editor) {
  const T_Scrollpane* pane = paneOf(editor);
  if (!pane) return {0.0f, 0.0f};
  return {static_cast<float>(pane->getOffsetX()), static_cast<float>(pane->getOffsetY())};
}

}  // namespace

void T_Leveleditor::sel(int x, int y) {
  MapTile& t = tiles.at(x, y, 0);
  if ((t.flags & TILE_SELECTED) == 0) {
    t.flags |= TILE_SELECTED;
    ++selectedCount;
    ++selectedInColumn[x];
    ++selectedInRow[y];
  }
  enable_selection_menu_items();
  if (static_cast<int64_t>(selectedCount) == static_cast<int64_t>(getWidth()) * getHeight())
    disable_select_all_menu_item();
}

void T_Leveleditor::unsel(int x, int y) {
  MapTile& t = tiles.at(x, y, 0);
  if ((t.flags & TILE_SELECTED) != 0) {
    t.flags &= static_cast<uint8_t>(~TILE_SELECTED);
    --selectedCount;
    --selectedInColumn[x];
    --selectedInRow[y];
  }
  enable_select_all_menu_item();
  if (selectedCount == 0) disable_selection_menu_items();
}

void T_Leveleditor::unmark(std::pair<int, int> cell) {
  marquee.left = marquee.top = INT_MAX;
  marquee.right = marquee.bottom = INT_MIN;
  if (tiles.layers() == 0) return;
  for (int r = 0; r < getHeight(); ++r) {
    for (int c = 0; c < getWidth(); ++c) {
      if ((std::as_const(tiles).at(c, r, 0).flags & TILE_SELECTED) == 0 || std::make_pair(c, r) == cell)
        continue;
      marquee.left = std::min(marquee.left, c);
      marquee.right = std::max(marquee.right, c);
      marquee.top = std::min(marquee.top, r);
      marquee.bottom = std::max(marquee.bottom, r);
    }
  }
}

// Unmarks every cell. The marks are cleared and the counts zeroed here rather than by an unsel
// of each cell, which would leave the same marks, counts and pending menu requests (a repeated
// request only renews itself) at one request per cell.
void T_Leveleditor::selectNone() {
  disable_selection_menu_items();
  enable_select_all_menu_item();
  if (tiles.layers() > 0 && !tiles.empty()) {
    // Rows the counters show to hold no mark are passed over. The records are read in place
    // and each chunk is taken for writing once, at its first mark, so that chunks holding no
    // mark stay shared with the undo history.
    const bool counted = static_cast<int>(selectedInRow.size()) == tiles.height();
    const uint64_t mark = tileBits(0, 0, 0, 0, 0, TILE_SELECTED);
    const size_t layers = static_cast<size_t>(tiles.layers());
    const size_t width = static_cast<size_t>(tiles.width());
    MapTile* const records = tiles.recordsForAnnouncedWrites();
    size_t taken = SIZE_MAX;  // the chunk last taken for writing
    for (int r = 0; r < tiles.height(); ++r) {
      if (counted && selectedInRow[r] == 0) continue;
      const size_t first = static_cast<size_t>(r) * width * layers;
      for (size_t i = first, end = first + width * layers; i < end; i += layers) {
        const uint64_t v = bitsOf(records[i]);
        if ((v & mark) == 0) continue;
        if (TileGrid::chunkOfRecord(i) != taken) {
          taken = TileGrid::chunkOfRecord(i);
          tiles.announceWrite(i, 1);
        }
        records[i] = tileFromBits(v & ~mark);
      }
    }
  }
  selectedCount = 0;
  std::fill(selectedInColumn.begin(), selectedInColumn.end(), 0);
  std::fill(selectedInRow.begin(), selectedInRow.end(), 0);
}

void T_Leveleditor::selectAll() {
  if (currentTool != TOOL_MARQUEE && currentTool != TOOL_MAGIC_WAND) currentTool = TOOL_MARQUEE;
  if (marquee.floating)
    marquee_float_to_selection();
  else
    push_undo(true);
  std::tie(viewOffsetX, viewOffsetY) = viewOffsets(this);
  marquee.left = 0;
  marquee.top = 0;
  marquee.right = getWidth() - 1;
  marquee.bottom = getHeight() - 1;
  selectNone();
  marquee.snapshot = tiles;
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c) sel(c, r);
  marquee.marked = true;
  enable_selection_menu_items();
  disable_select_all_menu_item();
}

void T_Leveleditor::invertSelection() {
  if (!marquee.marked && !marquee.floating) {
    selectAll();
    return;
  }
  if (marquee.floating)
    marquee_float_to_selection();
  else
    push_undo(true);
  std::vector<uint8_t> wasMarked(static_cast<size_t>(getWidth()) * getHeight(), 0);
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c)
      wasMarked[static_cast<size_t>(r) * getWidth() + c] =
          (std::as_const(tiles).at(c, r, 0).flags & TILE_SELECTED) != 0;
  selectNone();
  marquee.snapshot = tiles;
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c)
      if (!wasMarked[static_cast<size_t>(r) * getWidth() + c]) sel(c, r);
  // No cell is excluded: unmark of a cell outside the map is the box of every marked cell.
  unmark({-1, -1});
}

void T_Leveleditor::get_marquee(int* x1, int* y1, int* x2, int* y2) const {
  // The empty marker has max + 1 = INT_MAX + 1: computed in 64 bits and wrapped to INT_MIN,
  // so the end is INT_MIN and the range [0, INT_MIN) holds no cell.
  auto end = [](int32_t a, int32_t b, int limit) {
    int64_t e = static_cast<int64_t>(std::max(a, b)) + 1;
    int32_t wrapped = e > INT_MAX ? INT_MIN : static_cast<int32_t>(e);
    return std::min(limit, wrapped);
  };
  if (x1) *x1 = std::max(0, std::min(marquee.left, marquee.right));
  if (y1) *y1 = std::max(0, std::min(marquee.top, marquee.bottom));
  if (x2) *x2 = end(marquee.left, marquee.right, getWidth());
  if (y2) *y2 = end(marquee.top, marquee.bottom, getHeight());
}

void T_Leveleditor::get_marquee_float_xy(int* x, int* y) const {
  if (x) *x = marquee.floatX;
  if (y) *y = marquee.floatY;
}

// ---------------------------------------------------------------------------------------
// Marquee press and drag

T_Leveleditor::SelectionPress T_Leveleditor::begin_selection_press(int cx, int cy,
                                                                  bool clearMarks) {
  const bool shift = shiftHeld();
  const bool alt = altHeld();
  if (marquee.floating && !shift && !alt) {
    const int bx = cx - marquee.floatX;
    const int by = cy - marquee.floatY;
    if (bx >= 0 && by >= 0 && bx < marquee.block.width() && by < marquee.block.height() &&
        marquee.block.entryCount(bx, by) > 0) {
      push_undo(true);
      marquee.floatDragging = true;
      marquee.floatLastX = cx;
      marquee.floatLastY = cy;
      return SelectionPress::DragBlock;
    }
    anchor_marquee(false);
  }
  const bool existing = marquee.marked || marquee.floating;
  if (existing && (shift || alt)) {
    if (marquee.floating)
      marquee_float_to_selection();
    else
      push_undo(true);
    return shift ? SelectionPress::Add : SelectionPress::Subtract;
  }
  push_undo(true);
  std::tie(viewOffsetX, viewOffsetY) = viewOffsets(this);
  // With every row counted empty, selectNone passes over all of them and leaves the marks.
  if (!clearMarks) std::fill(selectedInRow.begin(), selectedInRow.end(), 0);
  selectNone();
  return SelectionPress::New;
}

void T_Leveleditor::marquee_press(int cx, int cy) {
  if (!tiles.contains(cx, cy)) return;
  const SelectionPress press = begin_selection_press(cx, cy);
  switch (press) {
    case SelectionPress::DragBlock:
      break;
    case SelectionPress::Add:
      marquee.snapshot = tiles;
      sel(cx, cy);
      marquee.left = std::min(marquee.left, cx);
      marquee.top = std::min(marquee.top, cy);
      marquee.right = std::max(marquee.right, cx);
      marquee.bottom = std::max(marquee.bottom, cy);
      break;
    case SelectionPress::Subtract:
      marquee.snapshot = tiles;
      unsel(cx, cy);
      unmark({cx, cy});
      break;
    case SelectionPress::New:
      marquee.left = marquee.right = cx;
      marquee.top = marquee.bottom = cy;
      marquee.snapshot = tiles;
      sel(cx, cy);
      break;
  }
  if (press != SelectionPress::DragBlock) {
    marquee.startX = marquee.lastX = cx;
    marquee.startY = marquee.lastY = cy;
  }
  editing = true;
  marquee.marked = true;
}

void T_Leveleditor::selection_drag(int cx, int cy) {
  if (marquee.floatDragging) {
    marquee.floatX += cx - marquee.floatLastX;
    marquee.floatY += cy - marquee.floatLastY;
    marquee.floatLastX = cx;
    marquee.floatLastY = cy;
    return;
  }
  if (currentTool != TOOL_MARQUEE || !tiles.contains(cx, cy)) return;
  if (cx == marquee.lastX && cy == marquee.lastY) return;

  const bool alt = altHeld();
  // A cell the snapshot does not cover (the map changed shape since the press) counts as
  // unmarked before the drag.
  auto markedBefore = [this](int c, int r) {
    return marquee.snapshot.contains(c, r) && marquee.snapshot.layers() > 0 &&
           (marquee.snapshot.at(c, r, 0).flags & TILE_SELECTED) != 0;
  };
  auto markedNow = [this](int c, int r) { return (std::as_const(tiles).at(c, r, 0).flags & TILE_SELECTED) != 0; };

  const int oldX = marquee.lastX;
  const int oldY = marquee.lastY;
  marquee.lastX = cx;
  marquee.lastY = cy;

  // The previous rectangle lies inside the map: both of its corners were cells of it.
  for (int r = std::min(marquee.startY, oldY); r <= std::max(marquee.startY, oldY); ++r) {
    for (int c = std::min(marquee.startX, oldX); c <= std::max(marquee.startX, oldX); ++c) {
      if (!tiles.contains(c, r)) continue;
      if (alt) {
        if (markedBefore(c, r)) sel(c, r);
      } else if (markedNow(c, r) && !markedBefore(c, r)) {
        unsel(c, r);
      }
    }
  }
  for (int r = std::min(marquee.startY, cy); r <= std::max(marquee.startY, cy); ++r) {
    for (int c = std::min(marquee.startX, cx); c <= std::max(marquee.startX, cx); ++c) {
      if (!tiles.contains(c, r)) continue;
      if (alt)
        unsel(c, r);
      else
        sel(c, r);
    }
  }

  if (selectedCount > 0) {
    auto first = [](const std::vector<int32_t>& v) {
      return static_cast<int32_t>(std::find_if(v.begin(), v.end(), [](int32_t n) { return n > 0; }) -
                                  v.begin());
    };
    auto last = [](const std::vector<int32_t>& v) {
      return static_cast<int32_t>(
          v.rend() - std::find_if(v.rbegin(), v.rend(), [](int32_t n) { return n > 0; }) - 1);
    };
    marquee.left = first(selectedInColumn);
    marquee.right = last(selectedInColumn);
    marquee.top = first(selectedInRow);
    marquee.bottom = last(selectedInRow);
  } else {
    marquee.left = marquee.top = INT_MAX;
    marquee.right = marquee.bottom = INT_MIN;
  }
}

// ---------------------------------------------------------------------------------------
// Clipboard and floating block

void T_Leveleditor::copy_cut(int keyCode, bool allLayers) {
  if (marquee.floating && keyCode == 24) {
    // The floating block is the clipboard's block already: a cut takes it out of the view and
    // leaves the map under it as it was, as Delete does.
    marquee.clipboardFull = true;
    enable_paste_menu_item();
    discard_float();
    return;
  }
  const bool wasFloating = marquee.floating;
  if (marquee.floating) marquee_float_to_selection();
  if (!marquee.marked) return;

  const int depth = allLayers ? tiles.layers() : 1;
  marquee.allLayers = allLayers;
  marquee.clipboardFull = true;
  enable_paste_menu_item();
  marquee.block.clear();

  int x1, y1, x2, y2;
  get_marquee(&x1, &y1, &x2, &y2);
  if (x2 > x1 && y2 > y1 && depth > 0) {
    marquee.block.assign(x2 - x1, y2 - y1, depth);
    for (int r = y1; r < y2; ++r) {
      for (int c = x1; c < x2; ++c) {
        if ((std::as_const(tiles).at(c, r, 0).flags & TILE_SELECTED) == 0) continue;
        marquee.block.setPresent(c - x1, r - y1, true);
        for (int k = 0; k < depth; ++k) {
          const int layer = allLayers ? k : currentLayer;
          const MapTile& from = std::as_const(tiles).at(c, r, layer);
          MapTile& to = marquee.block.entry(c - x1, r - y1, k);
          to = emptyTile();
          to.number = from.number;
          to.x = from.x;
          to.y = from.y;
          to.sheet = from.sheet;
          to.solid = one_solids_layer ? std::as_const(tiles).at(c, r, 0).solid : from.solid;
        }
      }
    }
  }
  if (keyCode == 24) delete_marquee(allLayers, !wasFloating);
}

void T_Leveleditor::paste() {
  if (!marquee.clipboardFull || marquee.block.empty()) return;
  anchor_marquee(false);

  // Without a scroll pane there is no view to centre in: the block goes over its source.
  const T_Scrollpane* pane = paneOf(this);
  if (!pane || viewOffsets(this) == std::make_pair(viewOffsetX, viewOffsetY)) {
    get_marquee(&marquee.floatX, &marquee.floatY, nullptr, nullptr);
  } else {
    // The pane's size counts as a widget's, scroll bars included.
    const int offsetX = pane->getOffsetX();
    const int offsetY = pane->getOffsetY();
    const int paneWidth = pane->getWidth();
    const int paneHeight = pane->getHeight();
    const int t = General::tileSize * General::scale;
    marquee.floatX = (offsetX + paneWidth / 2 - (marquee.block.width() * t) / 2) /
                     General::tileSize / General::scale;
    marquee.floatY = (offsetY + paneHeight / 2 - (marquee.block.height() * t) / 2) /
                     General::tileSize / General::scale;
  }
  marquee.floating = true;
  marquee.marked = false;
  enable_selection_menu_items();
  if (currentTool != TOOL_MAGIC_WAND) currentTool = TOOL_MARQUEE;
}

void T_Leveleditor::delete_marquee(bool allLayers, bool pushUndo) {
  if (!marquee.marked) return;
  if (pushUndo) push_undo(true);
  int x1, y1, x2, y2;
  get_marquee(&x1, &y1, &x2, &y2);
  for (int r = y1; r < y2; ++r) {
    for (int c = x1; c < x2; ++c) {
      if ((std::as_const(tiles).at(c, r, 0).flags & TILE_SELECTED) == 0) continue;
      const int firstLayer = allLayers ? 0 : currentLayer;
      const int endLayer = allLayers ? tiles.layers() : currentLayer + 1;
      for (int k = firstLayer; k < endLayer; ++k) {
        MapTile& t = tiles.at(c, r, k);
        t.number = -1;
        t.x = 255;
        t.y = 255;
        t.sheet = -1;
        tiles.at(c, r, one_solids_layer ? 0 : k).solid = 0;
        changed = true;
      }
    }
  }
  selectNone();
}

void T_Leveleditor::delete_selection(bool allLayers) {
  if (marquee.floating)
    discard_float();
  else
    delete_marquee(allLayers, true);
}

// Nothing is written into the map: the block was never part of it. The clipboard keeps its
// copy, and the cells are left unselected, so that another Delete cannot clear the cells the
// block covered.
void T_Leveleditor::discard_float() {
  push_undo(true);
  marquee.floating = false;
  marquee.floatDragging = false;
  marquee.marked = false;
  selectNone();
}

bool T_Leveleditor::anchor_marquee(bool onlyIfFloating) {
  if (onlyIfFloating && !marquee.floating) return false;
  push_undo(true);
  if (marquee.floating) {
    for (int i = 0; i < marquee.block.height(); ++i) {
      for (int j = 0; j < marquee.block.width(); ++j) {
        const int entries = marquee.block.entryCount(j, i);
        const int mx = j + marquee.floatX;
        const int my = i + marquee.floatY;
        if (entries == 0 || !tiles.contains(mx, my)) continue;
        const int firstLayer = marquee.allLayers ? 0 : currentLayer;
        // An all-layers block keeps one entry per map layer; the cap only guards a mismatch.
        const int endLayer =
            marquee.allLayers ? std::min(entries, tiles.layers()) : currentLayer + 1;
        for (int k = firstLayer; k < endLayer; ++k) {
          const MapTile& from = marquee.block.entry(j, i, marquee.allLayers ? k : 0);
          MapTile& to = tiles.at(mx, my, k);
          if (from.number >= 0) {
            to.number = from.number;
            to.x = from.x;
            to.y = from.y;
            to.sheet = from.sheet;
          }
          if (one_solids_layer)
            tiles.at(mx, my, 0).solid = marquee.block.entry(j, i, 0).solid;
          else
            to.solid = from.solid;
          changed = true;
        }
      }
    }
  }
  marquee.marked = false;
  marquee.floating = false;
  marquee.floatDragging = false;
  disable_selection_menu_items();
  enable_select_all_menu_item();
  return true;
}

void T_Leveleditor::marquee_float_to_selection() {
  anchor_marquee(false);
  marquee.floating = false;
  marquee.marked = true;
  selectNone();
  for (int i = 0; i < marquee.block.height(); ++i)
    for (int j = 0; j < marquee.block.width(); ++j)
      if (marquee.block.entryCount(j, i) > 0 &&
          tiles.contains(j + marquee.floatX, i + marquee.floatY))
        sel(j + marquee.floatX, i + marquee.floatY);
  marquee.left = marquee.floatX;
  marquee.top = marquee.floatY;
  marquee.right = marquee.floatX + marquee.block.width() - 1;
  marquee.bottom = marquee.floatY + marquee.block.height() - 1;
}
