// Settings file, command line and the recent-files list.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scripted_ui.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

// Feeds small settings files and argument lists to the shell and checks the global variables they
// set. A test usually writes text with writeConfig, passes the path to read_settings and looks at
// the globals; the way back goes through write_settings and readFile. parse builds an argv for
// parse_command_line, whose results are partly globals and partly indices into that argv. Because
// the settings are globals, SetUp puts them back to known defaults before each test, and many
// checks rely on a setting keeping its default when a line is ignored.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_x = window_y = -1;
    window_w = 1280;
    window_h = 800;
    window_maximized = true;
    my_tile_size = save_tile_size = -1;
    General::tileSize = 16;
    General::scale = 3;
    last_scale = General::scale;
    tile_load_path = save_tile_load_path = ".";
    recent_files.clear();
    command_line_level_type = 1;
    use_filename_based_level_types = false;
  }

  // Binary mode keeps "\r\n" and a missing last line break exactly as given. The name is the same
  // on each call, so a second call replaces the first file. The stream is closed before the path
  // is returned, so the call can stand inside read_settings(...).
  std::string writeConfig(const std::string& text) {
    std::string path = dir.file("config.txt");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // A file that cannot be opened gives an empty string, not an error.
  std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  CommandLine parse(std::vector<std::string> args) {
    // The program name takes index 0, so the first argument of a test is index 1, as in a real
    // argv.
    args.insert(args.begin(), "tilvane");
    argvStore = args;
    argvPtrs.clear();
    // The pointers point into argvStore, so they are taken only after it has its final contents.
    // The next parse call makes them invalid.
    for (std::string& a : argvStore) argvPtrs.push_back(a.data());
    return parse_command_line(static_cast<int>(argvPtrs.size()), argvPtrs.data());
  }

  TempDir dir;
  ScriptedUi ui;
  // Kept as a member so that a test can look up the returned indices after parse, as in
  // argvStore[cl.loadArg].
  std::vector<std::string> argvStore;
  std::vector<char*> argvPtrs;
};

TEST_F(SettingsTest, MissingFileKeepsFirstRunValues) {
  // A missing file is not an error: the values from SetUp stay.
  read_settings(dir.file("absent.txt"));
  EXPECT_TRUE(window_maximized);
  EXPECT_EQ(General::scale, 3);
  EXPECT_EQ(tile_load_path, ".");
  EXPECT_TRUE(recent_files.empty());
}

TEST_F(SettingsTest, ReadsEveryKey) {
  // One tile_size line sets three variables and last_scale sets two. The unknown key is skipped
  // without stopping the lines after it, and the blank in the tile path is kept.
  read_settings(writeConfig(
      "window_x=10\nwindow_y=20\nwindow_w=1000\nwindow_h=700\nwindow_maximized=0\n"
      "tile_size=24\nlast_scale=5\ntile_path=/tiles here\nunknown=3\nrecent0=/a.qv2\n"));
  EXPECT_EQ(window_x, 10);
  EXPECT_EQ(window_y, 20);
  EXPECT_EQ(window_w, 1000);
  EXPECT_EQ(window_h, 700);
  EXPECT_FALSE(window_maximized);
  EXPECT_EQ(my_tile_size, 24);
  EXPECT_EQ(save_tile_size, 24);
  EXPECT_EQ(General::tileSize, 24);
  EXPECT_EQ(last_scale, 5);
  EXPECT_EQ(General::scale, 5);
  EXPECT_EQ(tile_load_path, "/tiles here");
  EXPECT_EQ(save_tile_load_path, "/tiles here");
  EXPECT_EQ(recent_files, std::vector<std::string>{"/a.qv2"});
}

struct LineCase {
  const char* name;
  const char* text;
  // This and the fields below are the expected values after reading; a setting that the text does
  // not name is expected at its SetUp default.
  bool maximized;
  int tileSize;
  // Stays -1 when no tile_size line was applied, even though General::tileSize is then 16.
  int mySize;
  int scale;
};

class SettingsLineTest : public SettingsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SettingsLineTest, AppliesLine) {
  const LineCase& c = GetParam();
  read_settings(writeConfig(c.text));
  EXPECT_EQ(window_maximized, c.maximized);
  EXPECT_EQ(General::tileSize, c.tileSize);
  EXPECT_EQ(my_tile_size, c.mySize);
  EXPECT_EQ(General::scale, c.scale);
  EXPECT_EQ(last_scale, c.scale);
}

// In " 12px" the leading blank is skipped and reading stops at the p, which gives 12. For
// window_maximized only 1 means true here, so 2 turns it off. A line without "=" changes nothing,
// and a last line without a line break still counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsLineTest,
    ::testing::Values(
        LineCase{"MaximizedTwoIsNotMaximized", "window_maximized=2\n", false, 16, -1, 3},
        LineCase{"MaximizedOne", "window_maximized=1\n", true, 16, -1, 3},
        LineCase{"AtoiStopsAtGarbage", "tile_size= 12px\n", true, 12, 12, 3},
        LineCase{"LineWithoutEqualsIgnored", "last_scale\nwindow_maximized 0\n", true, 16, -1, 3},
        LineCase{"KeysAreCaseSensitive", "LAST_SCALE=5\n", true, 16, -1, 3},
        LineCase{"LastLineWithoutBreakApplied", "window_maximized=1\nlast_scale=7", true, 16,
                 -1, 7},
        LineCase{"WindowsLineEnds", "tile_size=8\r\nlast_scale=2\r\n", true, 8, 8, 2}),
    [](const auto& row) { return std::string(row.param.name); });

struct OutOfRangeLine {
  const char* name;
  const char* text;
};

// Makes a failure show the offending line instead of the raw bytes of the struct.
void PrintTo(const OutOfRangeLine& row, std::ostream* out) { *out << row.text; }

class OutOfRangeTest : public SettingsTest, public ::testing::WithParamInterface<OutOfRangeLine> {};

// A value outside the range its setting needs is ignored: every setting keeps its default.
TEST_P(OutOfRangeTest, EverySettingKeepsItsDefault) {
  // All settings are checked, not just the one named in the line, so a bad value that spills into
  // another setting is caught too.
  read_settings(writeConfig(GetParam().text));
  EXPECT_EQ(window_x, -1);
  EXPECT_EQ(window_y, -1);
  EXPECT_EQ(window_w, 1280);
  EXPECT_EQ(window_h, 800);
  EXPECT_EQ(my_tile_size, -1);
  EXPECT_EQ(save_tile_size, -1);
  EXPECT_EQ(General::tileSize, 16);
  EXPECT_EQ(last_scale, 3);
  EXPECT_EQ(General::scale, 3);
  EXPECT_EQ(tile_load_path, ".");
  EXPECT_EQ(save_tile_load_path, ".");
  EXPECT_TRUE(recent_files.empty());
}

// Many rows lie one step past a limit: 32768, -32769, 959, 16385, 539 and 257, where 32767,
// -32768, 960, 16384, 540 and 256 are accepted. Empty paths count as bad values too.
INSTANTIATE_TEST_SUITE_P(
    Lines, OutOfRangeTest,
    ::testing::Values(OutOfRangeLine{"WindowXBeyondXCoordinates", "window_x=32768\n"},
                      OutOfRangeLine{"WindowYBeyondXCoordinates", "window_y=-32769\n"},
                      OutOfRangeLine{"WidthNegative", "window_w=-5\n"},
                      OutOfRangeLine{"WidthBelowTheWindowsMinimum", "window_w=959\n"},
                      OutOfRangeLine{"WidthAboveTheLargestDisplay", "window_w=16385\n"},
                      OutOfRangeLine{"HeightZero", "window_h=0\n"},
                      OutOfRangeLine{"HeightBelowTheWindowsMinimum", "window_h=539\n"},
                      OutOfRangeLine{"TileSizeZero", "tile_size=0\n"},
                      OutOfRangeLine{"TileSizeNegative", "tile_size=-5\n"},
                      OutOfRangeLine{"TileSizeAboveTheDialogsLargest", "tile_size=257\n"},
                      OutOfRangeLine{"ScaleZero", "last_scale=0\n"},
                      OutOfRangeLine{"ScaleAboveTen", "last_scale=99\n"},
                      OutOfRangeLine{"EmptyTilePath", "tile_path=\n"},
                      OutOfRangeLine{"EmptyRecentPath", "recent0=\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsTest, ValuesAtTheEndsOfTheirRangesAreTaken) {
  // The counterpart of the out-of-range table. Each range has two ends, so a second file supplies
  // the opposite end for the width, height, tile size and scale.
  read_settings(writeConfig(
      "window_x=-32768\nwindow_y=32767\nwindow_w=960\nwindow_h=16384\ntile_size=256\n"
      "last_scale=10\n"));
  EXPECT_EQ(window_x, -32768);
  EXPECT_EQ(window_y, 32767);
  EXPECT_EQ(window_w, 960);
  EXPECT_EQ(window_h, 16384);
  EXPECT_EQ(my_tile_size, 256);
  EXPECT_EQ(General::tileSize, 256);
  EXPECT_EQ(General::scale, 10);
  read_settings(writeConfig("window_w=16384\nwindow_h=540\ntile_size=1\nlast_scale=1\n"));
  EXPECT_EQ(window_w, 16384);
  EXPECT_EQ(window_h, 540);
  EXPECT_EQ(General::tileSize, 1);
  EXPECT_EQ(General::scale, 1);
  // -1 is a valid value here, unlike -5: the tile size was 1 after the file before, so finding -1
  // proves that the line was applied and not ignored.
  read_settings(writeConfig("tile_size=-1\n"));
  EXPECT_EQ(my_tile_size, -1);
  EXPECT_EQ(save_tile_size, -1);
}

TEST_F(SettingsTest, WindowsLineEndsDoNotReachTextValues) {
  // If the "\r" were kept, both paths would end in an invisible character and name files that do
  // not exist.
  read_settings(writeConfig("tile_path=/t\r\nrecent0=/m.qv2\r\n"));
  EXPECT_EQ(tile_load_path, "/t");
  EXPECT_EQ(recent_files, std::vector<std::string>{"/m.qv2"});
}

TEST_F(SettingsTest, RecentLinesOrderedByNumberAndCutToTen) {
  // The number decides the order, not the place in the file, and the later recent2 replaces x with
  // c.
  read_settings(writeConfig("recent3=b\nrecent1=a\nrecent2=x\nrecent2=c\n"));
  EXPECT_EQ(recent_files, (std::vector<std::string>{"a", "c", "b"}));

  recent_files.clear();
  std::string text;
  // Written from 12 down to 1, the list must come out as p1 to p10, with p11 and p12 cut. Sorting
  // the keys as text would put recent10 right after recent1, so p10 would not be last.
  for (int i = 12; i >= 1; i--) text += "recent" + std::to_string(i) + "=p" + std::to_string(i) + "\n";
  read_settings(writeConfig(text));
  ASSERT_EQ(recent_files.size(), 10u);
  EXPECT_EQ(recent_files.front(), "p1");
  EXPECT_EQ(recent_files.back(), "p10");
}

TEST_F(SettingsTest, RepeatedRecentPathMovesToTheEnd) {
  // The later mention decides the place: a, b, a becomes b, a.
  read_settings(writeConfig("recent0=a\nrecent1=b\nrecent2=a\n"));
  EXPECT_EQ(recent_files, (std::vector<std::string>{"b", "a"}));
}

TEST_F(SettingsTest, LongLinesAreReadInPieces) {
  // A 1500-character line is two pieces; the second has no "=" and is ignored.
  std::string path(1500, 'p');
  read_settings(writeConfig("tile_path=" + path + "\nlast_scale=4\n"));
  // A piece holds 999 characters. "tile_path=" takes 10 of them, so 989 of the 1500 letters are
  // kept.
  EXPECT_EQ(tile_load_path, path.substr(0, 999 - 10));
  EXPECT_EQ(General::scale, 4);
}

TEST_F(SettingsTest, WritesEveryLineInOrder) {
  window_x = 5;
  window_y = 6;
  window_w = 970;
  window_h = 600;
  window_maximized = false;
  // The two tile sizes and the two tile paths differ on purpose: the file must get the save_
  // values, 16 and "/tiles", and not the ones in use.
  save_tile_size = 16;
  my_tile_size = 24;
  last_scale = 4;
  save_tile_load_path = "/tiles";
  tile_load_path = "/elsewhere";
  recent_files = {"/a.qv2", "/b.map"};
  std::string path = dir.file("out.txt");
  write_settings(path);
  EXPECT_EQ(readFile(path),
            "window_x=5\nwindow_y=6\nwindow_w=970\nwindow_h=600\nwindow_maximized=0\n"
            "tile_size=16\nlast_scale=4\ntile_path=/tiles\nrecent0=/a.qv2\nrecent1=/b.map\n");
}

TEST_F(SettingsTest, WriteIntoMissingFolderDoesNothing) {
  // The write fails quietly and does not create the folder.
  write_settings(dir.file("missing/config.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing/config.txt")));
}

// The settings file is replaced only by a complete one: on a full disk the old file stays
// whole, and no temporary file is left beside it.
TEST_F(SettingsTest, FullDiskLeavesTheOldFileWhole) {
  const std::string old = "window_w=1000\nwindow_h=700\nlast_scale=4\n";
  // One path of 20000 characters cannot fit on a disk of 16 * 1024 = 16384 bytes, so the new file
  // can never be completed.
  recent_files = {std::string(20000, 'r')};
  const std::optional<std::string> result = runOnSmallDisk(dir.path(), 16 * 1024, [&] {
    // The old file is written while there is still room; only then is the disk filled.
    const std::string path = writeConfig(old);
    fillDisk(dir.path());
    write_settings(path);
    // The folder listing is returned along with the contents, so a leftover temporary file would
    // show up as an extra name.
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names += entry.path().filename().string() + " ";
    return readFile(path) + "|" + names;
  });
  // No result means that the small disk could not be set up here, so the test is skipped and not
  // failed.
  if (!result) GTEST_SKIP() << "this system allows no private mounts";
  // A directory is listed in no fixed order, so both orders of the two names are accepted.
  EXPECT_TRUE(*result == old + "|config.txt filler " || *result == old + "|filler config.txt ")
      << *result;
}

TEST_F(SettingsTest, CommandLineTileSizeWinsButIsNotWrittenBack) {
  // The file is read first, as the command line has to override it. Only the size in use becomes
  // 24; the one to be saved stays 16.
  read_settings(writeConfig("tile_size=16\n"));
  parse({"-tile_size", "24"});
  EXPECT_EQ(General::tileSize, 24);
  std::string out = dir.file("out.txt");
  write_settings(out);
  EXPECT_NE(readFile(out).find("tile_size=16\n"), std::string::npos);
}

TEST_F(SettingsTest, CommandLineOptions) {
  // Counting the program name as 0, "/t" is argument 2 and "m.qv2" is argument 5. Both indices
  // point at the value and not at its option.
  CommandLine cl = parse({"-tiles", "/t", "-zt3", "-load", "m.qv2", "-zt2", "-lk",
                          "-use-filename-based-level-types"});
  EXPECT_EQ(tile_load_path, "/t");
  // The folder from -tiles is used but not saved, like the tile size from the command line.
  EXPECT_EQ(save_tile_load_path, ".");
  EXPECT_EQ(cl.tilesArg, 2);
  ASSERT_EQ(cl.loadArg, 5);
  EXPECT_EQ(argvStore[cl.loadArg], "m.qv2");
  EXPECT_EQ(command_line_level_type, 4);  // the later option wins
  EXPECT_TRUE(use_filename_based_level_types);
}

// The scan stops at the first argument without a dash, which is the map to open; the options
// before it keep their meaning, those after it are not read.
TEST_F(SettingsTest, ScanStopsAtTheMapToOpen) {
  CommandLine cl = parse({"map.qv2", "-load", "other.qv2"});
  ASSERT_EQ(cl.loadArg, 1);
  EXPECT_EQ(argvStore[cl.loadArg], "map.qv2");
  // -load first sets the index to 2, then the bare path at 4 replaces it and ends the scan. The
  // level type is therefore 2 from -zt3, and -lk after the path has no effect.
  cl = parse({"-load", "first.qv2", "-zt3", "/maps/second.map", "-lk"});
  ASSERT_EQ(cl.loadArg, 4);
  EXPECT_EQ(argvStore[cl.loadArg], "/maps/second.map");
  EXPECT_EQ(command_line_level_type, 2);
}

TEST_F(SettingsTest, UnknownOptionSkippedAndMissingValueEndsScan) {
  // The unknown option does not stop -zt3 from being read. -tile_size comes last without a value,
  // so the tile size is left alone.
  CommandLine cl = parse({"-bogus", "-zt3", "-tile_size"});
  EXPECT_EQ(command_line_level_type, 2);
  EXPECT_EQ(General::tileSize, 16);
  EXPECT_EQ(my_tile_size, -1);
  cl = parse({"-load"});
  // -1 means that there is no map to open.
  EXPECT_EQ(cl.loadArg, -1);
}

TEST_F(SettingsTest, CommandLineTileSizeBelowOneKeepsTileSize) {
  parse({"-tile_size", "0"});
  // The number is stored as given, but a size below 1 does not reach General::tileSize.
  EXPECT_EQ(my_tile_size, 0);
  EXPECT_EQ(General::tileSize, 16);
}

TEST_F(SettingsTest, RecentListMovesToFrontAndKeepsTen) {
  // Adding goes to the front, so the list now runs from m9 down to m0.
  for (int i = 0; i < 10; i++) add_to_recent("m" + std::to_string(i), false, false);
  EXPECT_EQ(recent_files.front(), "m9");
  // Already in the list, m3 moves to the front and is not added again, so the size stays 10.
  add_to_recent("m3", false, false);
  EXPECT_EQ(recent_files.front(), "m3");
  EXPECT_EQ(recent_files.size(), 10u);
  add_to_recent("new", false, false);
  EXPECT_EQ(recent_files.size(), 10u);
  EXPECT_EQ(recent_files.front(), "new");
  // m0 was the oldest entry, so it is the one that "new" pushes out.
  EXPECT_EQ(std::count(recent_files.begin(), recent_files.end(), "m0"), 0);
}

TEST_F(SettingsTest, RecentMenuItemsFollowTheList) {
  // One character over the 100 that the menu shows, the shortest path that gets cut.
  std::string longPath(101, 'x');
  add_to_recent("/a.qv2", true, false);
  add_to_recent(longPath, true, false);
  auto items = ui.submenuItems(FILE_OPEN_RECENT_ID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].first, std::string(100, 'x') + "...");
  // The ids count up from 4095 in list order, so the id tells which entry was chosen.
  EXPECT_EQ(items[0].second, 4095);
  EXPECT_EQ(items[1].first, "/a.qv2");
  EXPECT_EQ(items[1].second, 4096);
  // Only the menu text is shortened; the list keeps the whole path, which is needed to open the
  // file.
  EXPECT_EQ(recent_files[0], longPath);
  for (const UiCall& c : ui.calls("appendMenuItem")) EXPECT_EQ(c.flags, 0);
}

TEST_F(SettingsTest, UserResourceIsInsideCreatedSettingsFolder) {
  std::string path = getUserResource("%s", "config.txt");
  std::string home = getenv("HOME");
  // rfind with position 0 can match only at the start, so this checks that the path begins with
  // HOME.
  EXPECT_EQ(path.rfind(home, 0), 0u) << path;
  EXPECT_NE(path.find("Brambury/Tilvane/"), std::string::npos) << path;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // The folder must exist once the path is returned, so a caller can write there without creating
  // it.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::string tmptiles = getUserResource("tmptiles");
  EXPECT_EQ(std::filesystem::path(tmptiles).filename(), "tmptiles");
}

}  // namespace
