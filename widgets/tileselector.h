#pragma once
// T_Tileselector: the canvas that shows the current tile sheet. The user drags a rectangle of
// tiles on it; the level editor reads that rectangle whenever it places tiles.
//
// The selection is kept in tile cells of the sheet as an anchor (where the drag began) and a
// signed extent that includes the anchor and is never 0: positive when the pointer is right of
// (below) the anchor or on it, negative when left of (above) it. A drag is not clamped to the
// sheet; a change of the sheet shown brings the selection inside it (showSheet). Pointer
// handlers receive content coordinates from the scroll pane (sheet pixels as shown, scroll
// offset included).
#include "widgets/canvas.h"

class T_Tileselector : public T_Canvas {
 public:
  explicit T_Tileselector(DrawCallback callback);
  ~T_Tileselector() override;

  // The normalised selection: top-left cell and positive size. Null outputs are skipped.
  void getSelected(int* sx, int* sy, int* sw, int* sh) const;
  // Stores anchor and extent as given.
  void setSelected(int sx, int sy, int sw, int sh);
  // Tells the selector which sheet it shows and how many columns and rows of whole tiles
  // can be chosen on it. When the sheet or its size is not the one of the last call, a
  // selection reaching past the sheet is cut back to its part inside, or to the sheet's last
  // column or row where it lies wholly past them, so that it names tiles the sheet has. A
  // sheet without a whole tile leaves the selection alone.
  void showSheet(int sheet, int columns, int rows);
  bool isDragging() const { return dragging; }

  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;

 protected:
  int selX = 0;
  int selY = 0;
  int selW = 1;
  int selH = 1;
  bool dragging = false;

 private:
  // The sheet of the last showSheet call and its size; -1 before the first.
  int shownSheet = -1;
  int shownColumns = -1;
  int shownRows = -1;
};
