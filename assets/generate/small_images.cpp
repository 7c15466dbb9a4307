// The small embedded images: window icon, mouse pointer and the two cell markers.
#include <array>
#include <cstddef>

#include "assets/generate/images.h"

namespace gen {

// Twelve 4 x 4 squares in rows of 2, 4, 4 and 2 on a 6-pixel gap: a little tile grid with
// its corners cut, centred in 48 x 48.
Canvas drawIcon() {
  Canvas c(48, 48, kWhite);
  constexpr int pitch = 10, origin = (48 - (3 * pitch + 4)) / 2;
  const std::array<std::array<bool, 4>, 4> used = {{{false, true, true, false},
                                                    {true, true, true, true},
                                                    {true, true, true, true},
                                                    {false, true, true, false}}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!used[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) continue;
      const int x = origin + col * pitch, y = origin + row * pitch;
      c.fill(box(x, y, x + 4, y + 4), kBlack);
    }
  }
  return c;
}

// The arrow's tip is pixel (0, 0), the pointer's hot spot. '#' outline, 'o' body.
Canvas drawMouseCursor() {
  Canvas arrow = fromText(
      {
          "#",           "##",           "#o#",           "#oo#",           "#ooo#",
          "#oooo#",      "#ooooo#",      "#oooooo#",      "#ooooooo#",      "#oooooooo#",
          "#ooooooooo#", "#oooooooooo#", "#ooooooooooo#", "#oooooooooooo#", "#ooooooo######",
          "#oooo#oo#",   "#ooo##oo#",    "#oo#  #oo#",    "#o#   #oo#",     "##     #oo#",
          "#      #oo#", "        ##",
      },
      {{'#', kBlack}, {'o', kWhite}});
  // Shade the body along its right-hand outline, away from the light.
  const Rgba shade = rgb(192, 192, 196);
  for (int y = 4; y < arrow.height(); ++y) {
    for (int x = 1; x < arrow.width(); ++x) {
      if (arrow.at(x, y) == kWhite && arrow.at(x + 1, y) == kBlack && arrow.at(x - 1, y) == kWhite) {
        arrow.put(x, y, shade);
      }
    }
  }
  Canvas c(32, 32);
  c.over(arrow);
  return c;
}

// A black double-headed vertical arrow with a white rim.
Canvas drawMovedTile() {
  Canvas c(7, 9);
  c.over(fromText({"", "   #", "  ###", " #####", "   #", " #####", "  ###", "   #"}, {{'#', kBlack}}));
  c.outline(kWhite, 1.5);
  return c;
}

// Yellow diagonals, black on both sides of every yellow pixel and in the four corners.
Canvas drawSolid() {
  Canvas c(11, 11);
  for (int i = 1; i <= 9; ++i) {
    c.put(i, i, kYellow);
    c.put(10 - i, i, kYellow);
  }
  c.outline(kBlack, 1.0);
  for (int x : {0, 10}) {
    for (int y : {0, 10}) c.put(x, y, kBlack);
  }
  return c;
}

}  // namespace gen
