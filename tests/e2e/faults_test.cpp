// Bad settings and bad tile folders: the real program starts with each of them and still
// works. Where the tiles can be painted, a tile is painted and seen in the window; in every
// case a row is inserted under the pointer and the map is saved, and the file shows both.
// Last, a map file that declares the largest wide map is refused at once and the editor goes
// on with the default map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

enum class Sheet { Good, Unreadable, Narrow, NotAFolder, PathTooLong };

struct FaultRow {
  const char* name;
  std::string configLines;  // after the usual lines, so they win
  std::vector<std::string> args;
  Sheet sheet = Sheet::Good;
  bool garbageFirst = false;  // binary garbage before the settings lines
  int tileSize = 16;          // what the run uses
  int scale = 3;
  bool paintable = true;
};

std::string longPath() { return "/tmp/" + std::string(4995, 'p'); }

std::string recentLines(int count) {
  std::string lines;
  for (int i = count - 1; i >= 0; i--)
    lines += "recent" + std::to_string(i) + "=/maps/m" + std::to_string(i) + ".qv2\n";
  return lines;
}

std::vector<FaultRow> faultRows() {
  return {
      {"TileFolderIsNotAFolder", "", {}, Sheet::NotAFolder, false, 16, 3, false},
      {"TileFolderPathTooLong", "", {}, Sheet::PathTooLong, false, 16, 3, false},
      {"SheetCannotBeRead", "", {}, Sheet::Unreadable, false, 16, 3, false},
      {"SheetNarrowerThanOneTile", "", {}, Sheet::Narrow, false, 16, 3, false},
      {"ConfigTileSize0", "tile_size=0\n", {}, Sheet::Good},
      {"ConfigTileSizeMinus5", "tile_size=-5\n", {}, Sheet::Good},
      {"ConfigTileSize10000", "tile_size=10000\n", {}, Sheet::Good},
      {"ArgTileSize0", "", {"-tile_size", "0"}, Sheet::Good},
      {"ArgTileSizeMinus5", "", {"-tile_size", "-5"}, Sheet::Good},
      {"ArgTileSize10000", "", {"-tile_size", "10000"}, Sheet::Good, false, 10000, 3, false},
      {"Scale0", "last_scale=0\n", {}, Sheet::Good},
      {"Scale99", "last_scale=99\n", {}, Sheet::Good},
      {"WindowMinus5By0", "window_w=-5\nwindow_h=0\n", {}, Sheet::Good},
      {"BinaryGarbage", "", {}, Sheet::Good, true},
      {"TenThousandRecentLines", recentLines(10000), {}, Sheet::Good},
      {"PathsOf5000Characters", "tile_path=" + longPath() + "\nrecent0=" + longPath() + "\n",
       {}, Sheet::Good},
  };
}

class FaultTest : public MapWindowTest, public ::testing::WithParamInterface<FaultRow> {
 protected:
  // Writes the tile folder the row asks for and returns the -tiles argument.
  std::string prepareTiles(Sheet sheet) {
    std::filesystem::path folder = session.home() / "tiles";
    switch (sheet) {
      case Sheet::Good:
        writeTestSheet(folder);
        break;
      case Sheet::Unreadable:
        std::filesystem::create_directories(folder);
        writeFile(folder / "tiles0.png", std::vector<uint8_t>(300, 0x5a));
        break;
      case Sheet::Narrow: {
        // A good sheet, cut to half a tile's width.
        std::filesystem::path full = session.home() / "full";
        writeTestSheet(full);
        std::filesystem::create_directories(folder);
        std::string cmd = "convert '" + (full / "tiles0.png").string() + "' -crop 8x64+0+0 +repage '" +
                          (folder / "tiles0.png").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        break;
      }
      case Sheet::NotAFolder:
        writeFile(folder, {1, 2, 3});
        break;
      case Sheet::PathTooLong:
        return longPath();
    }
    return folder.string();
  }

  void writeSettings(const FaultRow& row) {
    std::string text;
    if (row.garbageFirst) {
      std::mt19937 rng(5);
      for (int i = 0; i < 20000; i++) text += static_cast<char>(rng() & 0xff);
      text += "\n";
    }
    text += "window_x=0\nwindow_y=0\nwindow_w=1000\nwindow_h=700\nwindow_maximized=0\n"
            "last_scale=3\n" +
            row.configLines;
    std::ofstream(session.settingsFile(), std::ios::binary) << text;
  }

  // Pointer positions of map cell (0, 0) and of sheet tile (column, row) in the window.
  int cell() const { return GetParam().tileSize * GetParam().scale; }
  int inFirstCell() const { return std::min(cell() / 2, 100); }
  void pickSheetTile(int column, int row) {
    session.click(kSheetX + column * cell() + cell() / 2, kViewY + row * cell() + cell() / 2);
  }
};

TEST_P(FaultTest, EditorStartsAndWorks) {
  const FaultRow& row = GetParam();
  std::string tiles = prepareTiles(row.sheet);
  writeFile(mapPath(), taggedMap(6, 4, 2, {}));
  writeSettings(row);
  std::vector<std::string> args = row.args;
  args.insert(args.end(), {"-tiles", tiles, "-load", mapPath().string()});
  ASSERT_TRUE(session.start(args)) << "no window";
  session.move(inFirstCell(), kViewY + inFirstCell());

  const int x = inFirstCell(), y = kViewY + inFirstCell();
  if (row.paintable) {
    pickSheetTile(2, 1);
    session.click(x, y);
    EXPECT_TRUE(waitUntil([&] { return pixel(x, y) == testTileColour(2, 1); })) << pixel(x, y);
  }
  session.move(x, y);
  session.key("ctrl+Up");
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_TRUE(session.running());

  // Width 6, height 5: a row more. With a tile, it is in column 0 of the row that moved down.
  std::vector<uint8_t> file = readFile(mapPath());
  ASSERT_GE(file.size(), 9u);
  EXPECT_EQ(file[4] | file[5] << 8, 6);
  EXPECT_EQ(file[6] | file[7] << 8, 5);
  if (row.paintable) {
    const size_t entry = 9 + 6 * 5 + 6;  // layer 0, cell (0, 1)
    ASSERT_GE(file.size(), entry + 4);
    EXPECT_EQ((std::vector<uint8_t>(file.begin() + entry, file.begin() + entry + 4)),
              (std::vector<uint8_t>{1, 2, 1, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(faultRows()),
                         [](const auto& row) { return std::string(row.param.name); });

// A wide map file whose header declares 65535 x 65535 cells and 4095 layers, and nothing else.
TEST_F(MapWindowTest, LargestDeclaredWideMapIsRefusedAtOnce) {
  ASSERT_TRUE(startWithMap(taggedMap(6, 4, 2, {}), {"-use-filename-based-level-types"}));
  std::filesystem::path area = session.home() / "area";
  auto le32 = [](uint32_t v) {
    return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  };
  std::vector<uint8_t> header;
  for (uint32_t v : {65535u, 65535u, 4095u}) {
    std::vector<uint8_t> bytes = le32(v);
    header.insert(header.end(), bytes.begin(), bytes.end());
  }
  header.resize(header.size() + 60, 0);
  writeFile(area, header);

  // A save first, so that the open dialog starts in the home folder: the name alone is then
  // typed (the dialog's completion garbles long typed paths).
  session.key("ctrl+shift+s");
  ASSERT_TRUE(session.chooseFile("Save Area", (session.home() / "first.qv2").string()));
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  session.key("ctrl+o");
  ASSERT_NE(session.waitForDialog("Load Area"), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session.key("ctrl+l");  // a location field instead of the Recent view's search
  session.type("area");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session.key("Return");
  ASSERT_TRUE(session.dialogGone("Load Area"));
  const auto chosen = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.answerBox("Load Error", 0, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - chosen, std::chrono::seconds(5));

  // The editor holds the default 20 x 20 map and paints on it.
  pickFromSheet(3, 2);
  clickCell(8, 5);  // outside the 6 x 4 map that was open before
  EXPECT_TRUE(waitForCell(8, 5, testTileColour(3, 2))) << cellColour(8, 5);
  EXPECT_TRUE(session.running());
}

}  // namespace
}  // namespace e2e
