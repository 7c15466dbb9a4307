// --export between the map formats, its failures, and the command line around it.
#include <sys/stat.h>

#include "cli_support.h"

namespace cli {
namespace {

struct FormatFile {
  const char* label;
  LEVEL_TYPE type;
  const char* name;  // a file name that selects the format
};

const FormatFile kFormats[] = {
    {"tagged", LEVEL_TYPE_TAGGED, "map.qv2"},
    {"compact", LEVEL_TYPE_COMPACT, "map.MAP"},
    {"indexed", LEVEL_TYPE_INDEXED, "map.area"},
    {"wide", LEVEL_TYPE_WIDE, "area"},
};

struct Conversion {
  FormatFile from;
  FormatFile to;
  int tileSize;  // "-tile_size", or -1
};
// Failures print the case, not its bytes.
void PrintTo(const Conversion& row, std::ostream* out) {
  *out << row.from.label << " to " << row.to.label;
}


std::string conversionName(const ::testing::TestParamInfo<Conversion>& info) {
  std::string name = std::string(info.param.from.label) + "_to_" + info.param.to.label;
  if (info.param.tileSize > 0) name += "_tile_size_" + std::to_string(info.param.tileSize);
  return name;
}

std::vector<Conversion> allConversions() {
  std::vector<Conversion> all;
  for (const FormatFile& from : kFormats)
    for (const FormatFile& to : kFormats)
      if (from.type != to.type) all.push_back({from, to, -1});
  // With a tile size given, the compact format's own tile size (12) no longer applies.
  all.push_back({kFormats[1], kFormats[0], 16});
  all.push_back({kFormats[0], kFormats[1], 16});
  return all;
}

class ExportConversion : public CliTest, public ::testing::WithParamInterface<Conversion> {};

// The bytes are those of the editor's own Save As of the same file under the new name.
TEST_P(ExportConversion, WritesWhatTheEditorsSaveAsWrites) {
  const Conversion& c = GetParam();
  MapData map = testMap(7, 5, 4, true, c.from.type == LEVEL_TYPE_WIDE, false);
  map.groups = {{3, 0, 1, 1, 2, 3}, {16, 0, 0, 4, 7, 1}};
  fs::create_directories(path("in"));
  fs::create_directories(path("out"));
  fs::create_directories(path("editor"));
  const fs::path in = path("in") / c.from.name;
  writeBytes(in, mapBytes(c.from.type, map));

  std::vector<std::string> args{"--export", in.string(), (path("out") / c.to.name).string(),
                                "-tiles", tilesArg()};
  if (c.tileSize > 0) args.insert(args.end(), {"-tile_size", std::to_string(c.tileSize)});
  const RunResult run = tilvane(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::vector<uint8_t> expected = editorSaveAs(in, path("editor") / c.to.name, c.tileSize);
  EXPECT_EQ(readBytes(path("out") / c.to.name), expected);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, ExportConversion, ::testing::ValuesIn(allConversions()),
                         conversionName);

struct BadInput {
  const char* label;
  const char* name;
  std::vector<uint8_t> bytes;  // empty: the file does not exist
  const char* message;
};
void PrintTo(const BadInput& row, std::ostream* out) { *out << row.label; }

class ExportFailure : public CliTest, public ::testing::WithParamInterface<BadInput> {};

// A failed read ends with the reader's message; nothing is written.
TEST_P(ExportFailure, ReportsTheReadersMessageAndWritesNothing) {
  const BadInput& bad = GetParam();
  if (!bad.bytes.empty()) writeBytes(path(bad.name), bad.bytes);
  for (const char* out : {"out.qv2", "out.tmx"}) {
    const RunResult run = tilvane({"--export", bad.name, out, "-tiles", tilesArg()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("Load Error: ") + bad.message + "\n");
    EXPECT_FALSE(fs::exists(path(out)));
  }
  const RunResult render = tilvane({"--render", bad.name, "out.png", "-tiles", tilesArg()});
  EXPECT_EQ(render.status, 1);
  EXPECT_EQ(render.err, std::string("Load Error: ") + bad.message + "\n");
  EXPECT_FALSE(fs::exists(path("out.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ExportFailure,
    ::testing::Values(BadInput{"missing", "none.qv2", {}, "Error opening file!"},
                      BadInput{"not_tagged", "x.qv2", {'Q', 'V', '4', '!', 1, 0, 1, 0, 1},
                               "Not an Tilvane map!"},
                      BadInput{"compact_paxu", "x.map", {'P', 'A', 'X', 'U', 1}, "Can't load!"},
                      BadInput{"wide_cut_short",
                               "area",
                               {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0},
                               "Invalid tile in map!"}),
    [](const ::testing::TestParamInfo<BadInput>& row) { return std::string(row.param.label); });

using OutputFailure = CliTest;

// A file that cannot be replaced is left as it was.
TEST_F(OutputFailure, UnwritableOutputIsLeftUnchanged) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(3, 3, 2, true, false, false)));
  const std::vector<uint8_t> old{'o', 'l', 'd'};
  for (const char* out : {"ro.map", "ro.tmx", "ro.png"}) {
    writeBytes(path(out), old);
    chmod(path(out).c_str(), 0444);
    const bool png = std::string(out).ends_with(".png");
    const RunResult run =
        tilvane({png ? "--render" : "--export", "in.qv2", out, "-tiles", tilesArg()});
    EXPECT_EQ(run.status, 1) << out;
    // (The TMX export also says which tiles it leaves out.)
    EXPECT_TRUE(run.err.ends_with(
        png ? "Screenshot Error: The screenshot could not be saved! (ro.png) The file is "
              "read-only.\n"
            : "Save Error: Invalid input! File could not be saved at this location! The file is "
              "read-only.\n"))
        << run.err;
    EXPECT_EQ(readBytes(path(out)), old) << out;
  }
  const RunResult noFolder = tilvane({"--export", "in.qv2", "missing/out.qv2", "-tiles", tilesArg()});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_EQ(noFolder.err,
            "Save Error: Invalid input! File could not be saved at this location! The folder "
            "missing does not exist.\n");
  EXPECT_FALSE(fs::exists(path("missing")));
}

// A map the target format cannot hold is refused with the writer's reason, before any file
// is touched.
TEST_F(OutputFailure, FormatLimitIsRefusedWithItsReason) {
  MapData map;
  map.tiles.assign(300, 1, 1);
  for (int c = 0; c < 300; c++) {
    MapTile& t = map.tiles.at(c, 0, 0);
    t.number = static_cast<int16_t>(c);
    t.sheet = 0;
  }
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, map));
  const RunResult run = tilvane({"--export", "in.qv2", "out.area", "-tiles", tilesArg()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("Save Error: The map could not be saved. ") +
                         format_limits::kIndexedTypes + "\n");
  EXPECT_FALSE(fs::exists(path("out.area")));
}

using CommandLine = CliTest;

TEST_F(CommandLine, HelpListsTheToolsBesideTheEditorsOptions) {
  const RunResult run = tilvane({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text :
       {"--export IN OUT [-tiles DIR] [-tile_size N]", "--render IN OUT.png [-tiles DIR] [-tile_size N]",
        "-use-filename-based-level-types", "-load FILE", "-tile_size N"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST_F(CommandLine, MistakesEndWithTheUsage) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(2, 2, 1, false, false, false)));
  const std::vector<std::vector<std::string>> mistakes{
      {"--export", "in.qv2"},
      {"--export", "in.qv2", "a.map", "b.map"},
      {"--export", "in.qv2", "out.map", "-tiles"},
      {"--export", "in.qv2", "out.map", "-tile_size", "0"},
      {"--export", "in.qv2", "out.map", "-tile_size", "16px"},
      {"--export", "in.qv2", "out.map", "-zt3"},
      {"--render", "in.qv2", "out.bmp"},
  };
  for (const std::vector<std::string>& args : mistakes) {
    const RunResult run = tilvane(args);
    EXPECT_EQ(run.status, 1) << args.back();
    EXPECT_NE(run.err.find("Usage: tilvane " + args[0]), std::string::npos) << run.err;
  }
  for (const char* out : {"a.map", "b.map", "out.map", "out.bmp"}) EXPECT_FALSE(fs::exists(path(out)));
}

// The tools run without any display (DISPLAY is unset for every run here), read no settings
// and leave the home folder as it was: no settings file, no copies of the tile sheets.
TEST_F(CommandLine, ToolsLeaveTheHomeFolderAlone) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(4, 4, 2, true, false, false)));
  fs::create_directories(home.path() / ".config/Brambury/Tilvane");
  // A settings file whose tile size would change the result if it were read.
  writeBytes(home.path() / ".config/Brambury/Tilvane/config.txt",
             {'t', 'i', 'l', 'e', '_', 's', 'i', 'z', 'e', '=', '8', '\n'});
  ASSERT_EQ(tilvane({"--export", "in.qv2", "out.tmx", "-tiles", tilesArg()}).status, 0);
  ASSERT_EQ(tilvane({"--render", "in.qv2", "out.png", "-tiles", tilesArg()}).status, 0);
  EXPECT_EQ(readPng(path("out.png")).width, 4 * 16);
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(home.path()))
    entries.push_back(fs::relative(entry.path(), home.path()).string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".config", ".config/Brambury", ".config/Brambury/Tilvane",
                                               ".config/Brambury/Tilvane/config.txt"}));
}

}  // namespace
}  // namespace cli
