// Map files from the fuzzers' seed corpus and every input a fuzzer ever found a fault with
// (tests/data/corpus/<format>/ and tests/data/regressions/<format>/), opened through load(path)
// as the fuzz targets open them: with sheet 0 cut in each of several ways and without sheets.
// Each load either succeeds with a consistent map or shows its own format's message over the
// default map; a map that opens saves in its format to bytes that open and save again to the
// same bytes whatever sheet is loaded.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor_fixture.h"
#include "format_bytes.h"
#include "fuzz/map_checks.h"
#include "shell/general/general.h"
#include "widgets/scrollpane.h"

namespace {

namespace fs = std::filesystem;

struct FormatFolder {
  const char* folder;
  LEVEL_TYPE type;
  std::vector<std::string> messages;
};

const std::vector<FormatFolder>& formatFolders() {
  static const std::vector<FormatFolder> folders = {
      {"tagged",
       LEVEL_TYPE_TAGGED,
       {"Not an Tilvane map!", "Invalid width/height in map!", "Invalid number of layers!",
        "Premature end of file!"}},
      {"compact",
       LEVEL_TYPE_COMPACT,
       {"Can't load!", "Invalid width/height in map!", "Invalid number of layers!",
        "Invalid tile x pos!"}},
      {"indexed",
       LEVEL_TYPE_INDEXED,
       {"Invalid width/height in map!", "Invalid nTileTypes!", "Invalid tile type!",
        "Invalid tile in map!", "Invalid solid byte in map!"}},
      {"wide",
       LEVEL_TYPE_WIDE,
       {"Invalid width in map!", "Invalid height in map!", "Invalid number of layers in map!",
        "Invalid tile in map!", "Invalid sheet in map!", "Invalid solid in map!"}},
  };
  return folders;
}

std::vector<fs::path> inputsOf(const std::string& name) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    fs::path folder = fs::path(TILVANE_TEST_DATA) / kind / name;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class MapInputsTest : public EditorTest, public ::testing::WithParamInterface<FormatFolder> {};

TEST_P(MapInputsTest, EveryKeptInputLoadsOrShowsItsFormatsMessage) {
  const FormatFolder& format = GetParam();
  const std::vector<fs::path> files = inputsOf(format.folder);
  ASSERT_FALSE(files.empty()) << "no inputs for " << format.folder;
  // The sheets belong to map_checks, not to the fixture.
  struct SheetsBack {
    ~SheetsBack() { map_checks::useSheet(nullptr); }
  } sheetsBack;
  const auto& cuts = map_checks::sheetCuts();
  for (const fs::path& file : files) {
    // The map saves to the same bytes whichever cut it was opened with; each cut's file is
    // opened with the next cut.
    std::vector<uint8_t> firstSave;
    for (size_t c = 0; c <= cuts.size(); c++) {
      const map_checks::SheetCut* cut = c < cuts.size() ? &cuts[c] : nullptr;
      SCOPED_TRACE(file.filename().string() + (cut ? " with sheet cut " + std::to_string(c)
                                                   : std::string(" without sheets")));
      ui.clearCalls();
      chooseFormat(format.type);
      map_checks::useSheet(cut);
      const bool loaded = ed().load(file.string());
      const int width = ed().getWidth(), height = ed().getHeight(), layers = ed().getNumLayers();
      ASSERT_EQ(grid().layers(), layers);
      ASSERT_EQ(Access::layerVisible(ed()).size(), static_cast<size_t>(layers));
      ASSERT_EQ(Access::selectedInColumn(ed()).size(), static_cast<size_t>(width));
      ASSERT_EQ(Access::selectedInRow(ed()).size(), static_cast<size_t>(height));
      if (loaded) {
        EXPECT_TRUE(ui.boxes().empty());
        if (!cut) {
          // Saved without sheets, and again once the sheet arrives, as Reload Tiles brings it.
          ASSERT_FALSE(firstSave.empty()) << "opens without sheets only";
          EXPECT_EQ(map_checks::saveGives(ed(), format.type, dir.path(), firstSave), "");
          map_checks::useSheet(&cuts[0]);
          ed().tilesLoaded();
          EXPECT_EQ(map_checks::saveGives(ed(), format.type, dir.path(), firstSave), "");
          continue;
        }
        std::vector<uint8_t> saved;
        const map_checks::SheetCut& next = cuts[(c + 1) % cuts.size()];
        EXPECT_EQ(map_checks::saveReopenSave(ed(), format.type, dir.path(), next, saved), "");
        if (firstSave.empty()) firstSave = saved;
        EXPECT_EQ(saved, firstSave) << "the save depends on the sheet the map was opened with";
        continue;
      }
      ASSERT_TRUE(firstSave.empty()) << "opens with a sheet only";
      const std::vector<UiCall> boxes = ui.boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "Load Error");
      const std::string& heading = boxes[0].heading;
      EXPECT_NE(std::find(format.messages.begin(), format.messages.end(), heading),
                format.messages.end())
          << heading;
      EXPECT_EQ(width, 20);
      EXPECT_EQ(height, 20);
      EXPECT_EQ(layers, 4);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, MapInputsTest, ::testing::ValuesIn(formatFolders()),
                         [](const auto& row) { return std::string(row.param.folder); });

// The largest tile size a settings file can give, with the largest map the wide format holds:
// the scroll size in pixels is far beyond an int and stops at the largest one.
TEST_F(EditorTest, ScrollSizeOfAHugeMapAtAHugeTileSizeStaysInRange) {
  T_Scrollpane pane(al_map_rgb(0, 0, 0), al_map_rgb(255, 255, 255));
  ed().setParent(&pane);
  chooseFormat(LEVEL_TYPE_WIDE);
  General::tileSize = 10000;
  General::scale = 10;
  Bytes file = cat({le32(65535), le32(2), le32(1)});
  for (int cell = 0; cell < 65535 * 2; cell++) {
    Bytes empty = cat({le32(-1), Bytes{255, 0}});
    file.insert(file.end(), empty.begin(), empty.end());
  }
  writeFile(path("area"), file);
  ASSERT_TRUE(ed().load(path("area")));
  int w = 0, h = 0;
  pane.getScrollSize(&w, &h);
  EXPECT_EQ(w, INT_MAX);
  EXPECT_EQ(h, 2 * 10000 * 10);
  ed().insertRow(0);  // every change of the map's size goes the same way
  pane.getScrollSize(&w, &h);
  EXPECT_EQ(w, INT_MAX);
  EXPECT_EQ(h, 3 * 10000 * 10);
  ed().setParent(nullptr);
}

}  // namespace
