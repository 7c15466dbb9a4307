// Files the editor meets in a hostile home: a map path that is no map file at all or declares
// a map larger than the machine's memory, and a tile folder that has lost its sheets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The File label in the menu bar and the middles of its entries below the menu's top; the
// second entry of the Open Recent submenu.
constexpr int kFileMenuX = 16;
constexpr int kOpenRecentY = 62;
constexpr int kReloadTilesY = 138;
constexpr int kSecondRecentY = 37;

struct BadMapPath {
  const char* name;
  // Makes the path in `home`; empty when this system cannot make it.
  std::string (*prepare)(const fs::path& home);
};
void PrintTo(const BadMapPath& row, std::ostream* out) { *out << row.name; }

const BadMapPath kBadMapPaths[] = {
    {"Pipe",
     [](const fs::path& home) {
       ::mkfifo((home / "pipe.qv2").c_str(), 0600);
       return (home / "pipe.qv2").string();
     }},
    {"Device", [](const fs::path&) { return std::string("/dev/zero"); }},
    // The header of the largest tagged map in a sparse file long enough to hold it.
    {"MapLargerThanTheMemory",
     [](const fs::path& home) {
       const fs::path path = home / "huge.qv2";
       writeFile(path, {'Q', 'V', '3', '!', 0xff, 0x7f, 0xff, 0x7f, 0xff});
       const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
       const bool grown = fd >= 0 && ::ftruncate(fd, 9 + off_t{32767} * 32767 * 256) == 0;
       if (fd >= 0) ::close(fd);
       return grown ? path.string() : std::string();
     }},
};

class BadMapPathTest : public MapWindowTest, public ::testing::WithParamInterface<BadMapPath> {};

// Opened from the Open Recent menu: the "Load Error" box comes at once, and the editor then
// paints on the default map.
TEST_P(BadMapPathTest, IsRefusedAtOnceAndTheEditorWorks) {
  const std::string path = GetParam().prepare(session.home());
  if (path.empty()) GTEST_SKIP() << "this file system cannot hold the file";
  writeTestSheet(session.home() / "tiles");
  writeFile(mapPath(), taggedMap(4, 3, 1, {}));
  Config config;
  config.extraLines = "recent0=" + path + "\n";
  session.writeConfig(config);
  // The opened map goes to the front of the recent list, the path second.
  ASSERT_TRUE(session.start({"-tiles", (session.home() / "tiles").string(), "-load",
                             mapPath().string()}));
  session.move(300, 300);
  ASSERT_TRUE(session.chooseSubmenuEntry(kFileMenuX, kOpenRecentY, kSecondRecentY));
  const auto chosen = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.answerBox("Load Error", 0, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - chosen, std::chrono::seconds(10));

  pickFromSheet(3, 2);
  clickCell(8, 5);  // the default map is 20 x 20 cells
  EXPECT_TRUE(waitForCell(8, 5, testTileColour(3, 2))) << cellColour(8, 5);
  EXPECT_TRUE(session.running());
}

INSTANTIATE_TEST_SUITE_P(Paths, BadMapPathTest, ::testing::ValuesIn(kBadMapPaths),
                         [](const auto& row) { return std::string(row.param.name); });

// Reload Tiles after the tile folder lost its sheet: a box says so, the map is still drawn
// with the loaded sheet and the sheet still paints.
TEST_F(MapWindowTest, ReloadTilesOfAFolderWithoutSheetsKeepsTheLoadedOnes) {
  ASSERT_TRUE(startWithMap(taggedMap(4, 3, 1, {{0, 0, 0, 1, 0, 0}})));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  fs::remove(session.home() / "tiles" / "tiles0.png");
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kReloadTilesY));
  ASSERT_TRUE(session.answerBox("Load Error", 0, 1));

  EXPECT_TRUE(waitForCell(0, 0, testTileColour(1, 0))) << cellColour(0, 0);
  pickFromSheet(3, 2);
  clickCell(2, 1);
  EXPECT_TRUE(waitForCell(2, 1, testTileColour(3, 2))) << cellColour(2, 1);
}

}  // namespace
}  // namespace e2e
