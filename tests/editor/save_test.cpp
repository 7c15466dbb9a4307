// Saving: the Save and Save As flow, the format-change warning, atomic replacement of the
// file, refusals of maps a format cannot hold, and maps opened while no sheet is loaded.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "editor/formats/map_formats.h"
#include "editor_fixture.h"
#include "format_bytes.h"
#include "shell/general/general.h"
#include "shell/settings.h"

namespace {

// Box texts are compared as one string with the parts joined by bars, so an empty part leaves two
// bars in a row, as in kSavedBox. This text stands bare after a declined format change; a write
// that failed adds its reason through saveErrorBox.
const char* const kSaveErrorBox =
    "Save Error|Invalid input!|File could not be saved at this location!";
// The box after a write that failed, with its reason.
std::string saveErrorBox(const std::string& reason) {
  return std::string(kSaveErrorBox) + " " + reason;
}
const char* const kSavedBox = "Saved||The map has been saved.";
const char* const kWarningBox =
    "Warning|Changing the level type can cause information loss. We recommend backing up this "
    "level before proceeding.|Proceed anyway?";

// The box for a map that the chosen format cannot hold. Its second part differs from
// kSaveErrorBox, so a test can tell a refusal before writing from a write that failed.
std::string refusalBox(const char* text) {
  return std::string("Save Error|The map could not be saved.|") + text;
}

// Lists the names in a folder so that a listing from before a save can be compared with one from
// after it; a temporary file left behind shows up as an extra name.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no specified order, so without the sort two equal folders
  // could compare as different.
  std::sort(names.begin(), names.end());
  return names;
}

class SaveTest : public EditorTest {
 protected:
  // With level types taken from the file name, the target picks the format: .qv2 is tagged, .map
  // compact, .area indexed and a file called just area wide. The sheet of 256 pixels holds 16
  // tiles of 16 pixels per row, so tile 18 lies at column 2, row 1.
  void SetUp() override {
    EditorTest::SetUp();
    use_filename_based_level_types = true;
    addSheet(256, 256);
    grid().at(1, 2, 0) = tile(18, 0, 16, true);
  }
};

TEST_F(SaveTest, SaveAsWritesShowsSavedAndUpdatesNamesAndRecent) {
  // Set by hand so that the later check of getChanged() shows the save clearing the mark, not a
  // mark that was never there.
  Access::changed(ed()) = true;
  ui.answerDialogs({{path("first.qv2")}});
  ASSERT_TRUE(ed().save(false));  // never saved: Save acts as Save As
  EXPECT_EQ(ui.calls("fileDialog")[0].title, "Save Area");
  EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedBox});
  EXPECT_EQ(ui.boxes()[0].buttons, "OK");
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(ed().getLastSaveName(), path("first.qv2"));
  EXPECT_EQ(ed().getOperatingFilename(), "first.qv2");
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_TAGGED);
  EXPECT_EQ(recent_files, std::vector<std::string>{path("first.qv2")});
  Bytes written = readFile(path("first.qv2"));
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), chars("QV3!"));

  // Save goes to the same file without a dialog.
  ui.clearCalls();
  // Changes the map between the two saves. After the reload the 3 can come only from the file,
  // which shows that the second save really replaced it.
  grid().at(0, 0, 0) = tile(3, 0, 16);
  ASSERT_TRUE(ed().save(false));
  EXPECT_TRUE(ui.calls("fileDialog").empty());
  ed().load(path("first.qv2"));
  EXPECT_EQ(grid().at(0, 0, 0).number, 3);
}

TEST_F(SaveTest, CancelledSaveAsChangesNothing) {
  ed().setLastSaveName(path("kept.qv2"));
  // No dialog answer is queued, which stands for a cancelled dialog. save(true) asks for a name
  // even though one is known, and cancelling is not an error, so no box follows.
  EXPECT_FALSE(ed().save(true));
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(ed().getLastSaveName(), path("kept.qv2"));
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_UNSET);
}

TEST_F(SaveTest, NeverSavedMapIsSavedInAnyFormatWithoutWarning) {
  for (const char* name : {"a.map", "b.area", "area", "c.qv2"}) {
    // The save of the previous round left its own type on the map. Without this reset the next
    // name would count as a format change and bring up the warning.
    Access::levelType(ed()) = LEVEL_TYPE_UNSET;
    ui.clearCalls();
    ui.answerDialogs({{path(name)}});
    EXPECT_TRUE(ed().save(true)) << name;
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedBox}) << name;
  }
}

TEST_F(SaveTest, DecliningTheFormatChangeRestoresTypeNamesAndTileSize) {
  // Two dialogs are answered in turn: the first save makes the map tagged, the second asks for a
  // compact name and so triggers the warning.
  ui.answerDialogs({{path("m.qv2")}, {path("m.map")}});
  ASSERT_TRUE(ed().save(true));
  ui.clearCalls();
  ui.answerBoxes({0});  // No
  EXPECT_FALSE(ed().save(true));
  // Declining counts as a failed save, so the general error box follows the warning. It carries no
  // reason because no write was tried.
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{kWarningBox, kSaveErrorBox}));
  EXPECT_EQ(ui.boxes()[0].flags, ALLEGRO_MESSAGEBOX_YES_NO);
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_TAGGED);
  EXPECT_EQ(ed().getLastSaveName(), path("m.qv2"));
  EXPECT_EQ(ed().getOperatingFilename(), "m.qv2");
  EXPECT_FALSE(std::filesystem::exists(path("m.map")));
  // The declined format's tile size does not stay: the map would be drawn cut at 12 pixels.
  EXPECT_EQ(General::tileSize, 16);
}

TEST_F(SaveTest, AcceptingTheFormatChangeWritesTheNewFormatAndShowsSolids) {
  ui.answerDialogs({{path("m.qv2")}, {path("m.map")}});
  ASSERT_TRUE(ed().save(true));
  // Starts with the wrong length and all off, so the later comparison proves that the format
  // change rebuilds the list with one true entry for each of the four layers.
  draw_solids = {false, false};
  ui.clearCalls();
  ui.answerBoxes({1});  // Yes
  my_tile_size = 16;    // keep 16 tiles per row for the bytes below
  ASSERT_TRUE(ed().save(true));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{kWarningBox, kSavedBox}));
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_COMPACT);
  EXPECT_EQ(draw_solids, std::vector<bool>(4, true));
  Bytes file = readFile(path("m.map"));
  // A header of 5 bytes, then 2 bytes for each record of the 20 by 20 map with 4 layers: 5 + 3200
  // = 3205.
  ASSERT_EQ(file.size(), 5u + 2 * 20 * 20 * 4);
  // Width and height take two bytes each, low byte first, and the layer count takes one.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{20, 0, 20, 0, 4}));
  // Cell (1, 2) of layer 0: tile 18 is column 2, row 1, solid.
  EXPECT_EQ(file[5 + 2 * (2 * 20 + 1)], 2);
  // The second byte of the record, at offset 5 + 2 * 41 + 1 = 88. On layer 0 it holds the row in
  // the low seven bits and the solid flag in the top bit: row 1 with solid is 0x81. This is why
  // layer 0 cannot hold row 128, as the CompactRowOnLayer0 case checks.
  EXPECT_EQ(file[5 + 2 * (2 * 20 + 1) + 1], 0x81);
}

TEST_F(SaveTest, FailureToCreateTheFileKeepsTheOldNames) {
  ui.answerDialogs({{path("no-such-folder/m.qv2")}});
  EXPECT_FALSE(ed().save(true));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Save Error");
  // The next Save does not go to the failed target.
  EXPECT_EQ(ed().getLastSaveName(), "");
  EXPECT_EQ(ed().getOperatingFilename(), "");
  EXPECT_FALSE(std::filesystem::exists(path("no-such-folder")));
  EXPECT_TRUE(recent_files.empty());
}

// Every way the file cannot be replaced leaves the old one byte for byte and no stray file.
// Each row prepares its target (with the old contents where it is a file) and returns it.
TEST_F(SaveTest, FailedWriteLeavesTheOldFileAsItWas) {
  namespace fs = std::filesystem;
  const Bytes old = chars("old contents of the map file");
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; the folder
    // and the old contents come in as arguments.
    fs::path (*prepare)(const fs::path& dir, const Bytes& old);
    const char* reason;  // after the general sentence; "{folder}" stands for the target's
  };
  const Row rows[] = {
      {"ReadOnlyFile",
       [](const fs::path& dir, const Bytes& bytes) {
         fs::path target = dir / "ReadOnlyFile.qv2";
         // The contents go in before the write bits are taken away, since an ordinary user could
         // not open the file for writing afterwards.
         writeFile(target, bytes);
         ::chmod(target.c_str(), 0444);
         return target;
       },
       "The file is read-only."},
      {"TargetIsAFolder",
       [](const fs::path& dir, const Bytes&) {
         fs::create_directory(dir / "Folder.qv2");
         return dir / "Folder.qv2";
       },
       "The path is a folder, not a file."},
      // Also for a user whom the system lets write there (root): no write bit, no save.
      {"ReadOnlyFolder",
       [](const fs::path& dir, const Bytes& bytes) {
         fs::create_directory(dir / "read-only");
         fs::path target = dir / "read-only" / "map.qv2";
         // The file must exist before the folder loses its write bit, because adding an entry to a
         // folder needs that bit.
         writeFile(target, bytes);
         ::chmod((dir / "read-only").c_str(), 0555);
         return target;
       },
       "The folder {folder} is read-only."},
      // A full disk: the link is followed and the device is no file to replace.
      {"LinkToDevFull",
       [](const fs::path& dir, const Bytes&) {
         fs::create_symlink("/dev/full", dir / "full.qv2");
         return dir / "full.qv2";
       },
       "The path is a device, not a file."},
      {"LinkToReadOnlyFile",
       [](const fs::path& dir, const Bytes& bytes) {
         writeFile(dir / "kept.qv2", bytes);
         ::chmod((dir / "kept.qv2").c_str(), 0444);
         fs::create_symlink(dir / "kept.qv2", dir / "link.qv2");
         return dir / "link.qv2";
       },
       "The file is read-only."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path target = row.prepare(dir.path(), old);
    const fs::path folder = target.parent_path();
    const bool isLink = fs::is_symlink(target);
    // Where the link leads is noted before the save, to show later that the link was not replaced
    // by a file. read_symlink throws on anything that is not a link, hence the condition.
    const fs::path leadsTo = isLink ? fs::read_symlink(target) : fs::path();
    // Taken anew for each row, after its preparation, because rows that share the test folder also
    // see the files of the rows before them.
    std::vector<std::string> before = folderEntries(folder);
    ui.clearCalls();
    // With a last save name set, save(false) goes straight to the target and no dialog needs an
    // answer.
    ed().setLastSaveName(target.string());
    Access::changed(ed()) = true;
    EXPECT_FALSE(ed().save(false));
    std::string reason = row.reason;
    if (size_t at = reason.find("{folder}"); at != std::string::npos)
      reason.replace(at, 8, folder.string());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{saveErrorBox(reason)});
    // A failed save must leave the map marked as changed, or the user's unsaved work would look
    // saved.
    EXPECT_TRUE(ed().getChanged());
    // is_regular_file follows links, so the row with a link to a read-only file is compared
    // through the link, while the folder and the device, which have no old contents, are passed
    // over.
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(readFile(target.string()), old);
    }
    if (isLink) {
      EXPECT_EQ(fs::read_symlink(target), leadsTo);
    }
    EXPECT_EQ(folderEntries(folder), before);
    ::chmod(folder.c_str(), 0755);
  }
}

// A path longer than the system takes: the load fails with its message, the save with the box.
TEST_F(SaveTest, PathOf5000Characters) {
  // Too long both as a whole path, for which Linux takes 4096 bytes, and as a single name, for
  // which common file systems take 255.
  const std::string longPath = path(std::string(5000, 'm') + ".qv2");
  EXPECT_FALSE(ed().load(longPath));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Load Error|Error opening file!|"});
  ui.clearCalls();
  ed().setLastSaveName(longPath);
  EXPECT_FALSE(ed().save(false));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{saveErrorBox("The path is too long.")});
  EXPECT_TRUE(recent_files.empty());
}

TEST_F(SaveTest, WriteErrorPartWayLeavesTheOldFile) {
  const Bytes old = chars("old");
  std::string target = path("big.qv2");
  writeFile(target, old);
  ed().setLastSaveName(target);

  // The process may write at most 100 bytes into any file; the map needs more.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // A write past the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, and the save can report it.
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked after the limit and the signal handler are restored, since the
  // limit holds for the whole process, including test output that goes to a file.
  bool result = ed().save(false);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(result);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{saveErrorBox("The file is too large for the disk.")});
  EXPECT_EQ(readFile(target), old);
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"big.qv2"});
}

TEST_F(SaveTest, ReplacedFileKeepsItsPermissionBits) {
  std::string target = path("perm.qv2");
  writeFile(target, chars("x"));
  ::chmod(target.c_str(), 0640);
  ed().setLastSaveName(target);
  ASSERT_TRUE(ed().save(false));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode. 0640 differs from the 0644 that a new file gets
  // under the common umask of 022, so under it a match shows that the bits were carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // umask can only be read by setting it, so the old value is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ui.answerDialogs({{path("new.qv2")}});
  ASSERT_TRUE(ed().save(true));
  ASSERT_EQ(::stat(path("new.qv2").c_str(), &st), 0);
  // A file with no predecessor gets the usual bits for new files: 0666 less the umask, so 0644 for
  // a umask of 022.
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"new.qv2", "perm.qv2"}));
}

// Maps a format cannot hold are refused before the file is touched.
struct LimitRow {
  const char* name;
  const char* fileName;
  int sheetWidth;  // pixels of sheet 0 at tile size 16
  // Changes the grid or the groups in place, starting from an empty map of 2 by 2 cells with 4
  // layers. Rows that need another size replace the grid with assign.
  void (*build)(EditorTest& test, TileGrid& grid, std::vector<MapGroup>& groups);
  const char* text;
};

class LimitTest : public SaveTest, public ::testing::WithParamInterface<LimitRow> {
 public:
  void resize(int width, int height, int layers) { resizeMap(width, height, layers); }
};

TEST_P(LimitTest, RefusedWithItsLimitAndTheFileUntouched) {
  const LimitRow& row = GetParam();
  // The sheet from SetUp would stay sheet 0, so it goes before the row's own sheet is added. Its
  // width divided by 16 gives the tiles per row: 257 * 16 pixels make 257 columns, so column 256
  // exists.
  dropSheets();
  addSheet(row.sheetWidth, 256);
  my_tile_size = 16;
  resizeMap(2, 2, 4);
  row.build(*this, grid(), Access::groups(ed()));
  // build changes the grid directly, past the editor, so the visibility list and the layer count
  // must be brought in line with it before saving.
  Access::layerVisible(ed()).assign(grid().layers(), true);
  Access::numLayers(ed()) = grid().layers();

  std::string target = path(row.fileName);
  const Bytes old = chars("previous file");
  writeFile(target, old);
  ed().setLastSaveName(target);
  EXPECT_FALSE(ed().save(false));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{refusalBox(row.text)});
  EXPECT_EQ(readFile(target), old);
  EXPECT_EQ(folderEntries(dir.path()).size(), 1u);
}

namespace limits = format_limits;
// Tile number n on sheet 0 of a sheet with `tpr` tiles per row.
void put(TileGrid& g, int c, int r, int k, int number, int tpr, int sheet = 0) {
  // The tiles per row turn the number into a position: 256 * 16 with 16 per row is column 0, row
  // 256, while 255 with 256 per row is column 255, row 0.
  g.at(c, r, k) = EditorTest::tile(number, sheet, tpr);
}

// The sizes are the first that no longer fit: 32768 in a signed and 65536 in an unsigned 16-bit
// number, and 256 layers in one byte.
const LimitRow kLimitRows[] = {
    {"TaggedWidth", "w.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(32768, 1, 1); },
     limits::kTaggedSize},
    {"TaggedHeight", "h.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(1, 32768, 1); },
     limits::kTaggedSize},
    {"TaggedLayers", "l.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(1, 1, 256); },
     limits::kByteLayers},
    {"TaggedColumn", "c.qv2", 257 * 16,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 1, 256, 257); },
     limits::kTilePosition},
    {"TaggedRow", "r.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 2, 256 * 16, 16); },
     limits::kTilePosition},
    {"TaggedSheet", "s.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 1, 1, 0, 3, 16, 256); },
     limits::kSheetIndex},
    {"TaggedGroup", "g.qv2", 256,
     [](EditorTest&, TileGrid&, std::vector<MapGroup>& groups) {
       // 40000 is the group's x position. It would fit an unsigned 16-bit number but is above the
       // signed maximum of 32767.
       groups.push_back({1, 0, 40000, 0, 1, 1});
     },
     limits::kGroups},
    // With two records refused for different reasons, the one first in the grid's order:
    // every layer of a cell before the next cell.
    {"TaggedFirstRefusedInCellOrder", "two.qv2", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) {
       // Cell (1, 0) has row 256 on layer 0 and cell (0, 0) has sheet 256 on layer 3. Going cell
       // by cell meets the sheet first; going layer by layer would meet the row first and give the
       // other text.
       put(g, 1, 0, 0, 256 * 16, 16);
       put(g, 0, 0, 3, 3, 16, 256);
     },
     limits::kSheetIndex},
    {"CompactWidth", "w.map", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(32768, 1, 1); },
     limits::kTaggedSize},
    {"CompactLayers", "l.map", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(1, 1, 256); },
     limits::kByteLayers},
    {"CompactRowOnLayer0", "r0.map", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) {
       put(g, 0, 1, 1, 200 * 16, 16);  // row 200 is fine on layer 1
       put(g, 1, 1, 0, 128 * 16, 16);
     },
     limits::kCompactRow},
    // The compact writer goes through the cells layer by layer, a block of cells at a time: of
    // two refused records in one block, the one on the lower layer.
    {"CompactFirstRefusedByLayer", "two.map", 256 * 16,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) {
       // Column 255 is in the first cell but on layer 1, row 128 in the second cell but on layer
       // 0. The lower layer is looked at first, so the text about the row wins.
       put(g, 0, 0, 1, 255, 256);
       put(g, 1, 0, 0, 128 * 256, 256);
     },
     limits::kCompactRow},
    {"CompactRow", "r.map", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 1, 256 * 16, 16); },
     limits::kTilePosition},
    {"CompactColumn255", "c.map", 256 * 16,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 1, 255, 256); },
     limits::kCompactColumn},
    {"Indexed256Tiles", "t.area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) {
       g.assign(16, 16, 4);
       // Puts the numbers 0 to 255 into the 256 cells of one layer, each once. That is one
       // different tile more than the 255 that MapsAtTheLimitsAreSavedAndReadBack saves.
       for (int n = 0; n < 256; n++) put(g, n % 16, n / 16, 3, n, 16);
     },
     limits::kIndexedTypes},
    {"IndexedNumber", "n.area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 0, 4096, 16); },
     limits::kIndexedNumber},
    {"IndexedWidth", "w.area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(65536, 1, 4); },
     limits::kWideSize},
    {"WideWidth", "area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(65536, 1, 1); },
     limits::kWideSize},
    {"WideLayers", "area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { g.assign(1, 1, 4096); },
     limits::kWideLayers},
    {"WideSheet", "area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 0, 0, 0, 3, 16, 300); },
     limits::kSheetIndex},
    {"WideSheet256", "area", 256,
     [](EditorTest&, TileGrid& g, std::vector<MapGroup>&) { put(g, 1, 0, 2, 3, 16, 256); },
     limits::kSheetIndex},
};

INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, ::testing::ValuesIn(kLimitRows),
                         [](const ::testing::TestParamInfo<LimitRow>& p) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and made of letters and digits.
                           return std::string(p.param.name);
                         });

TEST_F(SaveTest, MapsAtTheLimitsAreSavedAndReadBack) {
  my_tile_size = 16;
  struct Row {
    const char* fileName;
    std::vector<std::pair<int, MapTile>> tiles;  // (layer, record) in cells 0, 1, ...
  };
  std::vector<std::pair<int, MapTile>> distinct;
  // The 254 numbers from 0 to 253 and the 4095 added below make 255 different tiles, one fewer
  // than the refused 256. 4095 is itself one below the refused number 4096.
  for (int n = 0; n < 254; n++) distinct.push_back({1, tile(n, 0, 16)});
  distinct.push_back({0, tile(4095, 0, 16)});
  // With 16 tiles per row, 4095 is column 15, row 255. In rows.map the layer 0 record is at row
  // 127, the last before the refused 128, and the layer 1 record is at row 255, column 14, just
  // short of the refused column 255.
  const Row rows[] = {
      {"row255.qv2", {{0, tile(4095, 0, 16)}, {3, tile(16 * 200, 255, 16)}}},
      {"rows.map", {{0, tile(127 * 16 + 3, 0, 16)}, {1, tile(255 * 16 + 14, 0, 16)}}},
      {"distinct.area", distinct},
      {"area", {{2, tile(4095, 255, 16, true)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fileName);
    Access::levelType(ed()) = LEVEL_TYPE_UNSET;
    resizeMap(16, 16, 4);
    for (size_t i = 0; i < row.tiles.size(); i++)
      grid().at(static_cast<int>(i % 16), static_cast<int>(i / 16), row.tiles[i].first) =
          row.tiles[i].second;
    ui.clearCalls();
    // The file name must stay exactly as given because it picks the format, so each file gets a
    // folder of its own.
    std::filesystem::create_directories(path(row.fileName) + "-dir");
    std::string file = path(row.fileName) + "-dir/" + row.fileName;
    ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedBox});
    ASSERT_TRUE(ed().load(file));
    for (size_t i = 0; i < row.tiles.size(); i++)
      EXPECT_EQ(grid().at(static_cast<int>(i % 16), static_cast<int>(i / 16), row.tiles[i].first)
                    .number,
                row.tiles[i].second.number)
          << i;
  }
}

// A map opened while no tile sheet is loaded is saved back byte for byte.
class NoSheetTest : public EditorTest, public ::testing::WithParamInterface<LEVEL_TYPE> {
 protected:
  // Saves a map with tiles on several sheets and layers while a 16-per-row sheet is loaded.
  Bytes writeWithSheet(const std::string& file) {
    chooseFormat(GetParam());
    addSheet(256, 256);
    resizeMap(5, 3, 4);
    // Only the tagged and wide maps get tiles on sheets 1 and 2 here; the compact and indexed ones
    // use sheet 0 throughout.
    const bool sheets = GetParam() == LEVEL_TYPE_TAGGED || GetParam() == LEVEL_TYPE_WIDE;
    grid().at(0, 0, 0) = tile(35, sheets ? 2 : 0, 16, true);
    grid().at(4, 2, 3) = tile(200, 0, 16);
    grid().at(2, 1, 1) = tile(17, sheets ? 1 : 0, 16);
    // A solid flag on a cell without a tile, which must also survive loading and saving.
    if (GetParam() == LEVEL_TYPE_WIDE) grid().at(3, 1, 2).solid = 1;
    if (GetParam() == LEVEL_TYPE_TAGGED) Access::groups(ed()) = {{4, 0, 1, 1, 2, 2}};
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
    // Bytes.
    EXPECT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
    dropSheets();
    // Forgets the saved box of this first save, so the tests count only the boxes of their own
    // steps.
    ui.clearCalls();
    return readFile(file);
  }
};

TEST_P(NoSheetTest, OpenedWithoutSheetsSavedBackUnchanged) {
  const Bytes original = writeWithSheet(path("with-sheet.bin"));
  ASSERT_TRUE(ed().load(path("with-sheet.bin")));
  ASSERT_TRUE(ed().save(path("copy.bin"), LEVEL_TYPE_UNSET));
  EXPECT_EQ(readFile(path("copy.bin")), original);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{kSavedBox});
}

TEST_P(NoSheetTest, RecordsWaitForTheSheetsAndThenGetTheirNumbers) {
  // Tagged and compact files store a tile's column and row, indexed and wide ones its number.
  // Turning one into the other takes the tiles per row, which are unknown without a usable sheet.
  const bool byPosition = GetParam() == LEVEL_TYPE_TAGGED || GetParam() == LEVEL_TYPE_COMPACT;
  writeWithSheet(path("with-sheet.bin"));
  // A sheet 8 pixels wide holds no whole tile, so its tiles per row come to 0. It must act like a
  // missing sheet and not lead to a division by zero.
  for (int sheetWidth : {0, 8}) {  // no sheet; a sheet narrower than one tile
    SCOPED_TRACE(sheetWidth);
    dropSheets();
    if (sheetWidth) addSheet(sheetWidth, 8);
    ASSERT_TRUE(ed().load(path("with-sheet.bin")));
    // Saved as tile 17 with 16 tiles per row, so its position is column 1, row 1. One half is
    // known after loading and the other half holds a marker: UNRESOLVED_TILE for the number, 255
    // for the position.
    const MapTile& t = grid().at(2, 1, 1);
    if (byPosition) {
      EXPECT_EQ(t.number, UNRESOLVED_TILE);
      EXPECT_EQ(t.x, 1);
      EXPECT_EQ(t.y, 1);
    } else {
      EXPECT_EQ(t.number, 17);
      EXPECT_EQ(t.x, 255);
      EXPECT_EQ(t.y, 255);
    }
    EXPECT_LT(grid().at(1, 1, 1).number, 0);
  }

  // Sheets arrive with 32 tiles per row: positions are kept where known, and numbers follow.
  dropSheets();
  addSheet(512, 256);
  // Works on the map still open from the last round of the loop, without loading it again.
  ed().tilesLoaded();
  const MapTile& t = grid().at(2, 1, 1);
  if (byPosition) {
    // The position (1, 1) is kept, so the number becomes 33 and not the old 17. In the other
    // branch 17 is kept and the position becomes column 17, row 0.
    EXPECT_EQ(t.number, 1 + 1 * 32);
  } else {
    EXPECT_EQ(t.number, 17);
    EXPECT_EQ(t.x, 17);
    EXPECT_EQ(t.y, 0);
  }
}

std::string formatParamName(const ::testing::TestParamInfo<LEVEL_TYPE>& p) {
  static const char* const names[] = {"Unset", "Tagged", "Compact", "Indexed", "Wide"};
  // The enum's value is the index, so the names must stay in the order of the LEVEL_TYPE values.
  return names[p.param];
}

INSTANTIATE_TEST_SUITE_P(Formats, NoSheetTest,
                         ::testing::Values(LEVEL_TYPE_TAGGED, LEVEL_TYPE_COMPACT,
                                           LEVEL_TYPE_INDEXED, LEVEL_TYPE_WIDE),
                         formatParamName);

TEST_F(EditorTest, RecordsWithoutKnownSheetDataAreRefusedByTheOtherFormats) {
  struct Row {
    const char* from;
    const char* to;
  };
  // -777 records have no number for indexed and wide; unknown positions have none for
  // tagged and compact.
  for (const Row& row : {Row{"a.qv2", "b.area"}, Row{"a.map", "area"}, Row{"a.area", "b.qv2"},
                         Row{"area", "b.map"}}) {
    SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
    use_filename_based_level_types = true;
    my_tile_size = 16;
    addSheet(256, 256);
    ed().new_level(3, 3);
    // A single tile is enough: one record that cannot be converted refuses the whole map.
    grid().at(1, 1, 0) = tile(20, 0, 16);
    std::filesystem::create_directories(path(row.from).append("-dir"));
    std::string from = path(std::string(row.from) + "-dir/") + row.from;
    std::string to = path(std::string(row.from) + "-dir/") + row.to;
    ASSERT_TRUE(ed().save(from, LEVEL_TYPE_UNSET));
    // The sheets go between saving and loading, so after the load the record has only what its
    // file stores, either a position or a number.
    dropSheets();
    ASSERT_TRUE(ed().load(from));
    ui.clearCalls();
    // The warning is accepted so that the save gets as far as the check of the records; the
    // refusal box then follows the warning.
    ui.answerBoxes({1});
    ui.answerDialogs({{to}});
    EXPECT_FALSE(ed().save(true));
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{kWarningBox, refusalBox(format_limits::kSheetsNeeded)}));
    EXPECT_FALSE(std::filesystem::exists(to));
  }
}

}  // namespace
