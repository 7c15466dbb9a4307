#pragma once
// The program's embedded images, each drawn on a canvas of its own size.
#include "assets/generate/canvas.h"

namespace gen {

// small_images.cpp: the window icon, the mouse pointer and the two cell markers.
Canvas drawIcon();
Canvas drawMouseCursor();
Canvas drawMovedTile();
Canvas drawSolid();

// toolbar_images.cpp: the tool bar images, 64 x 64 each.
Canvas drawPencil();
Canvas drawClear();
Canvas drawClone();
Canvas drawFill();
Canvas drawMacro();
Canvas drawMagicWand();
Canvas drawMarquee();
Canvas drawMover();
Canvas drawRecord();
Canvas drawScreenshot();
Canvas drawSolids();
Canvas drawToggleLayer();
Canvas drawToggleSolids();

}  // namespace gen
