// Recovery copies in the real window: an editor killed after an edit offers its map at the
// next start ("Recover Map"); Yes brings the edited map back, which saves byte for byte as the
// edited one; No keeps the copy aside and it is offered again; a save or a clean exit removes
// the copy; two editors on two maps keep two copies and never offer each other's; a cut copy
// is reported and set aside.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A map of 6 x 4 cells, 2 layers, with a few tiles and a solid cell.
std::vector<uint8_t> startMap() {
  return taggedMap(6, 4, 2, {{0, 0, 0, 6, 1, 0}, {5, 3, 1, 4, 2, 0}}, {{1, 1}});
}
// The same with tile (2, 1) painted at cell (3, 0) on layer 0.
std::vector<uint8_t> editedMap() {
  return taggedMap(6, 4, 2, {{0, 0, 0, 6, 1, 0}, {5, 3, 1, 4, 2, 0}, {3, 0, 0, 2, 1, 0}},
                   {{1, 1}});
}

class RecoveryWindowTest : public MapWindowTest {
 protected:
  fs::path recoveryFolder() const {
    return session.home() / ".local" / "share" / "Brambury" / "Tilvane" / "recovery";
  }
  // The copies directly in the recovery folder (not the declined or unreadable ones).
  std::vector<fs::path> copies(const char* sub = nullptr) const {
    std::vector<fs::path> found;
    const fs::path folder = sub ? recoveryFolder() / sub : recoveryFolder();
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
      if (e.path().extension() == ".tvr" && e.path().filename().string()[0] != '.')
        found.push_back(e.path());
    return found;
  }
  bool waitForCopies(size_t count, const char* sub = nullptr) {
    return waitUntil([&] { return copies(sub).size() == count; });
  }
  std::vector<std::string> args(const fs::path& map) const {
    return {"-tiles", (session.home() / "tiles").string(), "-load", map.string()};
  }
  // Paints tile (2, 1) at cell (3, 0) and waits until it shows.
  void paint() {
    pickFromSheet(2, 1);
    clickCell(3, 0);
    ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
    session.move(300, 300);
  }
  // Answers a box that another box of the same title follows: true once the next one is up.
  bool answerBoxBeforeAnother(const std::string& title, int index, int count) {
    const unsigned long id = session.waitForDialog(title);
    int x, y, w, h;
    if (!id || !session.grownGeometry(id, Session::kBoxGrown.first, Session::kBoxGrown.second,
                                      &x, &y, &w, &h))
      return false;
    session.clickScreen(x + (2 * index + 1) * w / (2 * count), y + h - 18);
    return waitUntil([&] {
      const unsigned long next = session.findWindow("^" + title + "$");
      return next != 0 && next != id;
    });
  }
  // Starts the editor again on the map; true once the "Recover Map" box has been answered
  // (1 Yes, 0 No) and the window drawn.
  bool restartAndAnswer(int answer) {
    if (!session.launch(args(mapPath()))) return false;
    if (!session.answerBox("Recover Map", answer, 2)) return false;
    if (!session.waitForFirstFrame()) return false;
    session.move(300, 300);
    return true;
  }
};

TEST_F(RecoveryWindowTest, AKilledEditorsMapIsRecoveredAndSavedAsTheEditedOne) {
  ASSERT_TRUE(startWithMap(startMap()));
  paint();
  ASSERT_TRUE(waitForCopies(1));  // a couple of seconds after the edit
  EXPECT_EQ(readFile(mapPath()), startMap()) << "the map's own file is never written";
  session.killProgram();

  ASSERT_TRUE(restartAndAnswer(1));
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  EXPECT_EQ(session.windowTitle(), "Tilvane - map.qv2");
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), editedMap());
  EXPECT_TRUE(waitForCopies(0)) << "a save removes the copy";
}

TEST_F(RecoveryWindowTest, NoKeepsTheCopyAsideAndTheMapIsOfferedAgainWhenOpened) {
  ASSERT_TRUE(startWithMap(startMap()));
  paint();
  ASSERT_TRUE(waitForCopies(1));
  session.killProgram();

  ASSERT_TRUE(restartAndAnswer(0));
  ASSERT_TRUE(waitForCell(3, 0, kGreen)) << "the map as its file holds it";
  EXPECT_TRUE(waitForCopies(0));
  EXPECT_EQ(copies("declined").size(), 1u);
  // Nothing to lose: the window closes without asking.
  session.requestClose();
  ASSERT_EQ(session.waitForExit(), 0);

  // Opening the map offers the declined copy again: a wrong click lost nothing.
  ASSERT_TRUE(restartAndAnswer(1));
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), editedMap());
}

TEST_F(RecoveryWindowTest, AnExitAnsweredYesRemovesTheCopyAndItsLock) {
  ASSERT_TRUE(startWithMap(startMap()));
  paint();
  ASSERT_TRUE(waitForCopies(1));
  session.requestClose();
  ASSERT_TRUE(session.answerBox("Confirm Exit", 1, 2));  // Yes
  ASSERT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(fs::is_empty(recoveryFolder()));
  EXPECT_EQ(readFile(mapPath()), startMap());
}

// Two editors on two maps: each has its own copy, the second does not offer the first's while
// it runs, and after both were killed both are offered, newest first.
TEST_F(RecoveryWindowTest, TwoEditorsKeepTwoCopiesAndNeverOfferARunningOnesCopy) {
  ASSERT_TRUE(startWithMap(startMap()));
  paint();
  ASSERT_TRUE(waitForCopies(1));

  const fs::path second = session.home() / "second.qv2";
  writeFile(second, startMap());
  Session other(session);
  ASSERT_TRUE(other.start(args(second)));
  EXPECT_EQ(session.waitForDialog("Recover Map", 3s), 0ul) << "the first editor still runs";
  // The second window lies over the first. It may first show a little lower, where the system
  // put it, before it moves to its remembered place, so it is found again before the clicks and
  // its cell read where it shows. A window that has only just appeared may miss the first
  // clicks on a busy machine.
  auto otherCell = [&](int c, int r) {
    int ox = 0, oy = 0;
    other.origin(&ox, &oy);
    return other.capture().at(ox + cx(c), oy + cy(r));
  };
  bool painted = false;
  for (int attempt = 0; attempt < 3 && !painted; attempt++) {
    ASSERT_TRUE(other.measureOrigin());
    other.move(300, 300);
    other.click(kSheetX + 4 * kCell + kCell / 2, kViewY + kCell / 2);  // tile (4, 0)
    other.click(cx(1), cy(2));
    painted = waitUntil([&] { return otherCell(1, 2) == testTileColour(4, 0); }, 5s);
  }
  ASSERT_TRUE(painted);
  other.move(300, 300);
  ASSERT_TRUE(waitForCopies(2));
  other.killProgram();
  session.killProgram();

  ASSERT_TRUE(session.launch(args(mapPath())));
  ASSERT_TRUE(answerBoxBeforeAnother("Recover Map", 0, 2));  // No: second.qv2, the newer copy
  ASSERT_TRUE(session.answerBox("Recover Map", 1, 2));  // Yes: map.qv2
  ASSERT_TRUE(session.waitForFirstFrame());
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  EXPECT_EQ(session.windowTitle(), "Tilvane - map.qv2");
  EXPECT_EQ(copies("declined").size(), 1u);
  EXPECT_EQ(copies().size(), 1u) << "the recovered copy is the running editor's own now";
}

TEST_F(RecoveryWindowTest, ACutCopyIsReportedInOneLineAndSetAside) {
  ASSERT_TRUE(startWithMap(startMap()));
  paint();
  ASSERT_TRUE(waitForCopies(1));
  session.killProgram();
  const fs::path copy = copies()[0];
  fs::resize_file(copy, fs::file_size(copy) / 2);

  ASSERT_TRUE(session.start(args(mapPath())));
  EXPECT_EQ(session.waitForDialog("Recover Map", 3s), 0ul);
  ASSERT_TRUE(waitForCell(3, 0, kGreen));
  const fs::path aside = recoveryFolder() / "unreadable" / copy.filename();
  EXPECT_TRUE(fs::exists(aside));
  EXPECT_NE(session.log().find("tilvane: the recovery copy " + copy.string() +
                               " cannot be read (it is cut short); it was moved to " +
                               aside.string() + "\n"),
            std::string::npos)
      << session.log();
  EXPECT_TRUE(session.running());
}

}  // namespace
}  // namespace e2e
