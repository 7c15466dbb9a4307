// A map named after the options, as a file manager passes a double-clicked file: it opens as
// "-load" would open it, and the options before it keep their meaning.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

TEST_F(MapWindowTest, AMapNamedAfterTheOptionsIsOpened) {
  writeTestSheet(session.home() / "tiles");
  writeFile(mapPath(), taggedMap(3, 2, 1, {{2, 1, 0, 5, 2, 0}}));
  session.writeConfig(Config{});
  ASSERT_TRUE(session.start({"-tiles", (session.home() / "tiles").string(), mapPath().string()}));
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane - map.qv2"; }));
  EXPECT_TRUE(waitForCell(2, 1, testTileColour(5, 2)));
  // Save goes to the file that was opened.
  session.move(300, 300);
  pickFromSheet(1, 1);
  clickCell(0, 0);
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 1)));
  session.move(300, 300);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), taggedMap(3, 2, 1, {{0, 0, 0, 1, 1, 0}, {2, 1, 0, 5, 2, 0}}));
}

}  // namespace
}  // namespace e2e
