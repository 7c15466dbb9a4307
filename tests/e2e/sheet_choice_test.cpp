// The tile choice and the sheet list in the real window: a choice that lies outside a smaller
// sheet is brought inside it when that sheet is chosen, so painting goes on.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

const Rgb kListBox{0, 216, 255};
const Rgb kListHover{0, 162, 191};

// Sheet 0 is 8 x 4 tiles, sheet 1 only 8 x 2, as the sample sheets are 8 x 8 and 8 x 4.
TEST_F(MapWindowTest, ChoosingASmallerSheetKeepsTheTileChoiceInsideIt) {
  writeTestSheet(session.home() / "tiles", 1, 8, 2);
  ASSERT_TRUE(startWithMap(taggedMap(6, 4, 1, {{5, 3, 0, 4, 2, 0}})));
  ASSERT_TRUE(waitForCell(5, 3, testTileColour(4, 2)));
  pickFromSheet(6, 3);
  clickCell(0, 0);
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(6, 3)));

  // The sheet list above the tile view: its second entry lies one row below the first.
  const int listX = kSheetX + 100;
  const int secondEntryY = 51 + 28 + 28 + 14;
  ASSERT_TRUE(waitUntil([&] {
    session.click(listX, 51 + 14);
    return waitUntil([&] {
      const Rgb c = pixel(listX, secondEntryY);
      return c == kListBox || c == kListHover;
    }, std::chrono::seconds(2));
  })) << "the sheet list opens";
  session.click(listX, secondEntryY);
  const int sheetTileX = kSheetX + kCell / 2, sheetTileY = kViewY + kCell / 2;
  ASSERT_TRUE(waitUntil([&] { return pixel(sheetTileX, sheetTileY) == testTileColour(0, 0, 1); }))
      << "the tile view shows sheet 1";

  // The choice is now on sheet 1's last row, outlined there, and it paints.
  clickCell(1, 0);
  EXPECT_TRUE(waitForCell(1, 0, testTileColour(6, 1, 1))) << cellColour(1, 0);
  EXPECT_EQ(pixel(kSheetX + 6 * kCell + 1, kViewY + kCell + kCell / 2), (Rgb{255, 216, 0}))
      << "the selection's outline on tile (6, 1)";
}

}  // namespace
}  // namespace e2e
