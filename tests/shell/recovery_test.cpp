// Recovery copies without a window: the copy of every format's map comes back exactly, the
// reader refuses what is not a whole copy, the copies are taken on the schedule (with the test
// clock), removed when no longer needed, and offered, recovered and declined as the user says.
#include <allegro5/allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "scripted_ui.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/recovery.h"
#include "shell/recovery_file.h"
#include "shell_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A grid with tiles on every layer (a few cells empty) and solid cells, numbered for a sheet
// 16 tiles wide.
TileGrid paintedGrid(int width, int height, int layers) {
  TileGrid grid(width, height, layers);
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++)
      for (int k = 0; k < layers; k++) {
        if ((c + r + k) % 5 == 0) continue;
        const int n = (c * 7 + r * 3 + k * 11) % 40;
        const bool solid = (c == r) && (k == 0 || layers > 1);
        grid.at(c, r, k) = makeTile(n, 0, solid, n % 16, n / 16);
      }
  return grid;
}

class RecoveryTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    oldFilenameTypes = use_filename_based_level_types;
    oldMyTileSize = my_tile_size;
    use_filename_based_level_types = true;
    my_tile_size = 16;
    sheet = al_create_bitmap(256, 256);
    tileSheets.push_back(sheet);
    timing::setTestClock(1000.0);
    ASSERT_TRUE(recovery::start(levelEditor, nullptr, folder()));
  }
  void TearDown() override {
    recovery::finish();
    timing::useRealClock();
    tileSheets.clear();
    al_destroy_bitmap(sheet);
    use_filename_based_level_types = oldFilenameTypes;
    my_tile_size = oldMyTileSize;
    ShellFixture::TearDown();
  }

  std::string folder() const { return dir.file("recovery"); }
  bool ownCopyExists() {
    recovery::wait_for_writer();
    return fs::exists(recovery::own_copy_path());
  }
  // This editor's copy as the reader gives it back; a failure names the reason.
  static ::testing::AssertionResult readOwnCopy(RecoveryCopy& copy) {
    const Bytes bytes = readBytes(recovery::own_copy_path());
    std::string reason;
    if (decodeRecoveryCopy(bytes.data(), bytes.size(), copy, reason))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << reason;
  }
  static void send(int type) {
    ALLEGRO_EVENT event{};
    event.type = static_cast<ALLEGRO_EVENT_TYPE>(type);
    recovery::on_event(event);
  }
  // A click on the map that changed it, at the test clock's time.
  void edit() {
    send(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
    markChanged();
    send(ALLEGRO_EVENT_MOUSE_BUTTON_UP);
  }
  void after(double seconds) {
    timing::advanceTestClock(seconds);
    recovery::tick();
  }
  // A copy as an editor that has ended would have left it, named after instance `id`.
  std::string leaveCopy(const std::string& id, const std::string& mapPath, int64_t takenAt,
                        int paintedTile = 5) {
    RecoveryCopy copy;
    copy.takenAt = takenAt;
    copy.map.tiles = TileGrid(3, 2, 4);
    copy.map.tiles.at(1, 1, 2) = makeTile(paintedTile, 0, 1, paintedTile % 16, paintedTile / 16);
    copy.map.levelType = mapPath.empty() ? LEVEL_TYPE_UNSET : LEVEL_TYPE_TAGGED;
    copy.map.numberedPerRow = 16;
    copy.map.lastSaveName = mapPath;
    copy.map.operatingFilename = mapPath.empty() ? "" : fs::path(mapPath).filename().string();
    Bytes bytes;
    encodeRecoveryCopy(copy, bytes);
    const std::string path = folder() + "/" + id + ".tvr";
    writeBytes(path, bytes);
    return path;
  }
  static std::string boxText(const UiCall& c) { return c.title + "|" + c.heading + "|" + c.text; }

  TempDir dir;
  ALLEGRO_BITMAP* sheet = nullptr;
  bool oldFilenameTypes = false;
  int oldMyTileSize = -1;
};

// --- The copy of each format's map ---------------------------------------------------------------

struct FormatCase {
  const char* name;
  const char* file;
  LEVEL_TYPE type;
  int layers;
  bool groups;
};

class RecoveryRoundTrip : public RecoveryTest,
                          public ::testing::WithParamInterface<FormatCase> {};

// The map read from a file goes through a copy into a fresh editor and is saved again: the
// same bytes, and the same map, groups, format, file name and numbering.
TEST_P(RecoveryRoundTrip, TheCopyHoldsTheWholeMapAndSavesAsTheFileWas) {
  const FormatCase& f = GetParam();
  const std::string mapPath = dir.file(f.file);
  FormatContext context;
  context.tilesPerRow = 16;
  context.fixedLayers = General::startLayers;
  std::vector<MapGroup> groups;
  if (f.groups) groups = {{3, 0, 1, 1, 2, 2}, {8, 0, 0, 4, 5, 1}};
  Bytes file;
  std::string message;
  ASSERT_TRUE(writeMap(f.type, paintedGrid(9, 7, f.layers), groups, context, file, message))
      << message;
  writeBytes(mapPath, file);
  ASSERT_TRUE(levelEditor->load(mapPath));
  levelEditor->setLastSaveName(mapPath);
  levelEditor->setOperatingFilename(f.file);

  MapImage before;
  levelEditor->take_map_image(before);
  RecoveryCopy copy;
  copy.takenAt = 1234567890123;
  copy.map = before;
  Bytes bytes;
  encodeRecoveryCopy(copy, bytes);
  RecoveryCopy read;
  std::string reason;
  ASSERT_TRUE(decodeRecoveryCopy(bytes.data(), bytes.size(), read, reason)) << reason;
  EXPECT_EQ(read.takenAt, copy.takenAt);
  EXPECT_TRUE(read.map == before);

  levelEditor->new_level(4, 4);
  levelEditor->restore_map_image(std::move(read.map));
  MapImage after;
  levelEditor->take_map_image(after);
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(levelEditor->getChanged());
  EXPECT_EQ(levelEditor->get_level_type(), f.type);
  EXPECT_EQ(levelEditor->getNumLayers(), f.layers);
  EXPECT_EQ(levelEditor->getGroups(), groups);
  EXPECT_EQ(levelEditor->getOperatingFilename(), f.file);

  ui.clearCalls();
  ASSERT_TRUE(levelEditor->save(false));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Saved");  // no "File Changed": the file is as it was read
  EXPECT_EQ(readBytes(mapPath), file);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RecoveryRoundTrip,
                         ::testing::Values(FormatCase{"Tagged", "m.qv2", LEVEL_TYPE_TAGGED, 6, true},
                                           FormatCase{"Compact", "m.map", LEVEL_TYPE_COMPACT, 3, false},
                                           FormatCase{"Indexed", "m.area", LEVEL_TYPE_INDEXED, 4, false},
                                           FormatCase{"Wide", "area", LEVEL_TYPE_WIDE, 5, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Selection marks are not part of the map: a recovered map has none, and no selection.
TEST_F(RecoveryTest, ARecoveredMapHasNoSelection) {
  levelEditor->selectAll();
  MapImage image;
  levelEditor->take_map_image(image);
  levelEditor->restore_map_image(std::move(image));
  EXPECT_FALSE(levelEditor->is_marquee_marked());
  MapImage again;
  levelEditor->take_map_image(again);
  for (const MapTile& t : again.tiles.records()) ASSERT_EQ(t.flags, 0u);
}

// --- The reader's refusals -------------------------------------------------------------------------

TEST_F(RecoveryTest, TheReaderRefusesAnythingButAWholeCopyWithOneReason) {
  RecoveryCopy copy;
  copy.map.tiles = paintedGrid(5, 4, 3);
  copy.map.lastSaveName = "/maps/a.qv2";
  copy.map.groups = {{1, 0, 0, 0, 1, 1}};
  Bytes whole;
  encodeRecoveryCopy(copy, whole);

  auto reasonFor = [](const Bytes& bytes) {
    RecoveryCopy out;
    std::string reason;
    return decodeRecoveryCopy(bytes.data(), bytes.size(), out, reason) ? std::string("read")
                                                                        : reason;
  };
  EXPECT_EQ(reasonFor(whole), "read");
  for (size_t length : {size_t{0}, size_t{5}, size_t{11}, size_t{19}, whole.size() / 2,
                        whole.size() - 1})
    EXPECT_EQ(reasonFor(Bytes(whole.begin(), whole.begin() + static_cast<long>(length))),
              "it is cut short")
        << "cut at " << length;
  Bytes longer = whole;
  longer.push_back(0);
  EXPECT_EQ(reasonFor(longer), "it has bytes after its end");
  Bytes newer = whole;
  newer[8] = static_cast<uint8_t>(kRecoveryVersion + 1);
  EXPECT_EQ(reasonFor(newer), "it was written by a newer version of Tilvane");
  Bytes flipped = whole;
  flipped[whole.size() - 20] ^= 0x10;  // a record
  EXPECT_EQ(reasonFor(flipped), "it is damaged");
  const Bytes map = {'Q', 'V', '3', '!', 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(reasonFor(map), "it is not a recovery copy");
}

// --- When copies are taken ---------------------------------------------------------------------------

TEST(RecoverySchedule, APauseOfTwoSecondsOrFiveSecondsOfEditingMakesACopyDue) {
  recovery::WriteSchedule s;
  EXPECT_FALSE(s.due(0));
  s.edited(10.0);
  EXPECT_FALSE(s.due(11.75));
  EXPECT_TRUE(s.due(12.0));
  s.clear();
  // Edits every second: never a pause, so the copy is due five seconds after the first one.
  for (double t = 20.0; t < 25.0; t += 1.0) {
    s.edited(t);
    EXPECT_FALSE(s.due(t + 0.5)) << t;
  }
  s.edited(25.0);
  EXPECT_TRUE(s.due(25.0));
}

TEST_F(RecoveryTest, ACopyIsWrittenTwoSecondsAfterTheEditsPauseAndOnlyForAChangedMap) {
  send(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
  send(ALLEGRO_EVENT_MOUSE_BUTTON_UP);
  after(10.0);
  EXPECT_FALSE(ownCopyExists()) << "the map never changed";

  edit();
  after(1.75);
  EXPECT_FALSE(ownCopyExists());
  after(0.25);
  ASSERT_TRUE(ownCopyExists());
  RecoveryCopy copy;
  ASSERT_TRUE(readOwnCopy(copy));
  EXPECT_EQ(copy.map.tiles.width(), levelEditor->getWidth());
  // Copies go to the recovery folder only: one copy, one lock, nothing else.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder())) names.push_back(e.path().extension());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".lock", ".tvr"}));
}

// A map of many record chunks (the copy shares them with the map and the worker writes them
// one after the other) is copied whole, every record in its place.
TEST_F(RecoveryTest, ALargeMapEditedWhileItsCopyIsWrittenIsCopiedAsItWas) {
  MapImage image;
  image.tiles = paintedGrid(300, 301, 8);
  image.levelType = LEVEL_TYPE_WIDE;
  image.numberedPerRow = 16;
  const TileGrid painted = image.tiles;
  levelEditor->restore_map_image(std::move(image));
  edit();
  after(2.0);  // the copy goes to the worker here
  // Edits while the worker writes: the copy keeps the map as it was when it was taken.
  blank.reset(16, 16, 1);
  for (int r = 0; r < 301; r += 3)
    for (int c = 0; c < 300; c += 2) levelEditor->use_tool(TOOL_PENCIL, c, r, 1, 33, 0, 0, 0, 1, 1);
  blank.reset(0, 0, 0);
  int number = 0, sheetIndex = 0;
  bool solid = false, moved = false;
  ASSERT_TRUE(levelEditor->getTile(298, 300, 1, &number, &sheetIndex, &solid, &moved));
  ASSERT_EQ(number, 33);
  ASSERT_TRUE(ownCopyExists());
  RecoveryCopy copy;
  ASSERT_TRUE(readOwnCopy(copy));
  EXPECT_TRUE(copy.map.tiles == painted);
  EXPECT_EQ(copy.map.levelType, LEVEL_TYPE_WIDE);
}

TEST_F(RecoveryTest, WhileEditingGoesOnACopyIsWrittenEveryFiveSeconds) {
  edit();
  recovery::tick();
  std::vector<double> written;
  for (int step = 1; step <= 24; step++) {  // an edit every half second for twelve seconds
    after(0.5);
    send(ALLEGRO_EVENT_KEY_DOWN);
    // Each copy found is taken away, so that the next one shows.
    if (ownCopyExists()) {
      written.push_back(step * 0.5);
      fs::remove(recovery::own_copy_path());
    }
  }
  EXPECT_EQ(written, (std::vector<double>{5.0, 10.0}));
}

TEST_F(RecoveryTest, TheCopyGoesWhenTheMapIsSavedDroppedOrTheEditorEnds) {
  const std::string mapPath = dir.file("saved.qv2");
  edit();
  after(2.0);
  ASSERT_TRUE(ownCopyExists());
  ui.answerDialogs({{mapPath}});
  ASSERT_TRUE(levelEditor->save(false));
  recovery::tick();
  EXPECT_FALSE(ownCopyExists()) << "saved";

  edit();
  after(2.0);
  ASSERT_TRUE(ownCopyExists());
  recovery::discard();  // the user agreed to drop the changes
  EXPECT_FALSE(ownCopyExists()) << "dropped";
  // ... but the map was kept after all (the next dialog was cancelled): copied again.
  after(0.25);
  after(2.0);
  EXPECT_TRUE(ownCopyExists()) << "kept after all";

  const std::string copyPath = recovery::own_copy_path();
  recovery::finish();
  EXPECT_FALSE(fs::exists(copyPath));
  EXPECT_TRUE(fs::is_empty(folder())) << "no lock file left";
  ASSERT_TRUE(recovery::start(levelEditor, nullptr, folder()));
}

// --- Offers --------------------------------------------------------------------------------------

TEST_F(RecoveryTest, YesRecoversTheMapAsChangedWithItsFileNameAndKeepsTheCopy) {
  const std::string mapPath = dir.file("kept.qv2");
  const std::string left = leaveCopy("elsewhere-41-7", mapPath, 1700000000);
  ui.answerBoxes({1});
  recovery::offer_at_start("");
  ASSERT_EQ(ui.boxes().size(), 1u);
  char when[64];
  const std::time_t t = 1700000000;
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  EXPECT_EQ(boxText(ui.boxes()[0]), std::string("Recover Map|Unsaved changes to kept.qv2 from ") +
                                        when + " were kept.|Recover the unsaved changes?");
  EXPECT_EQ(ui.boxes()[0].flags, ALLEGRO_MESSAGEBOX_YES_NO);
  EXPECT_TRUE(levelEditor->getChanged());
  EXPECT_EQ(levelEditor->getLastSaveName(), mapPath);
  EXPECT_EQ(levelEditor->getOperatingFilename(), "kept.qv2");
  EXPECT_EQ(levelEditor->get_level_type(), LEVEL_TYPE_TAGGED);
  int number = 0, sheetIndex = 0;
  bool solid = false, moved = false;
  ASSERT_TRUE(levelEditor->getTile(1, 1, 2, &number, &sheetIndex, &solid, &moved));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(solid);
  // The copy is now this editor's own, so that it survives this editor's end too.
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(ownCopyExists());
  after(10.0);
  EXPECT_TRUE(ownCopyExists());
}

TEST_F(RecoveryTest, NoKeepsTheCopyAsideAndItIsOfferedAgainWhenItsMapIsOpened) {
  const std::string mapPath = dir.file("aside.qv2");
  FormatContext context;
  context.tilesPerRow = 16;
  Bytes file;
  std::string message;
  ASSERT_TRUE(writeMap(LEVEL_TYPE_TAGGED, TileGrid(3, 2, 4), {}, context, file, message));
  writeBytes(mapPath, file);
  fs::last_write_time(mapPath, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const int64_t takenAt = static_cast<int64_t>(std::time(nullptr));
  const std::string left = leaveCopy("elsewhere-42-7", mapPath, takenAt);

  ui.answerBoxes({2});
  recovery::offer_at_start("");
  EXPECT_EQ(ui.boxes().size(), 1u);
  EXPECT_FALSE(levelEditor->getChanged());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder() + "/declined"), {}), 1);

  ui.clearCalls();
  recovery::offer_at_start("");
  EXPECT_TRUE(ui.boxes().empty()) << "a declined copy is not offered at every start";

  ASSERT_TRUE(levelEditor->load(mapPath));
  ui.answerBoxes({1});
  recovery::offer_for_opened(mapPath);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Recover Map");
  EXPECT_TRUE(levelEditor->getChanged());
  EXPECT_TRUE(fs::is_empty(folder() + "/declined"));

  // A later declined copy of the same map replaces the one before; none is offered once the
  // map's file has been saved after it.
  leaveCopy("elsewhere-43-7", mapPath, takenAt - 7200, 6);
  leaveCopy("elsewhere-44-7", mapPath, takenAt - 7100, 7);
  ui.clearCalls();
  ui.answerBoxes({2, 2});
  recovery::offer_at_start("");
  EXPECT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder() + "/declined"), {}), 1);
  ui.clearCalls();
  recovery::offer_for_opened(mapPath);
  EXPECT_TRUE(ui.boxes().empty()) << "the file is newer than the declined copy";
}

TEST_F(RecoveryTest, ANewMapNeverSavedIsOfferedAsANewMap) {
  leaveCopy("elsewhere-45-7", "", 1700000000);
  ui.answerBoxes({1});
  recovery::offer_at_start("");
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].heading.rfind("Unsaved changes to a new map from ", 0), 0u)
      << ui.boxes()[0].heading;
  EXPECT_TRUE(levelEditor->getChanged());
  EXPECT_EQ(levelEditor->getLastSaveName(), "");
  EXPECT_EQ(levelEditor->getWidth(), 3);
}

// A copy whose lock is held belongs to an editor that still runs: not offered, not touched.
TEST_F(RecoveryTest, TheCopyOfARunningEditorIsNotOffered) {
  const std::string left = leaveCopy("running-46-7", dir.file("busy.qv2"), 1700000000);
  const int fd = ::open((folder() + "/running-46-7.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  recovery::offer_at_start("");
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_TRUE(fs::exists(left));
  ::close(fd);
  ui.answerBoxes({2});
  recovery::offer_at_start("");
  EXPECT_EQ(ui.boxes().size(), 1u) << "offered once its editor has ended";
}

TEST_F(RecoveryTest, ACopyThatCannotBeReadIsReportedInOneLineAndKeptAside) {
  const std::string left = leaveCopy("cut-47-7", dir.file("cut.qv2"), 1700000000);
  Bytes bytes = readBytes(left);
  bytes.resize(bytes.size() / 2);
  writeBytes(left, bytes);
  ::testing::internal::CaptureStderr();
  recovery::offer_at_start("");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ui.boxes().empty());
  const std::string aside = folder() + "/unreadable/cut-47-7.tvr";
  EXPECT_EQ(said, "tilvane: the recovery copy " + left +
                      " cannot be read (it is cut short); it was moved to " + aside + "\n");
  EXPECT_EQ(readBytes(aside), bytes);
  EXPECT_FALSE(fs::exists(left));
}

}  // namespace
