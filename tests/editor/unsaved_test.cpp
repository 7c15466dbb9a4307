// What the editor knows of the file behind the map: "changed" means "differs from what was last
// loaded or saved" through every undo and redo; a save that does not happen leaves the map, its
// format, its tile size and its file name exactly as they were; a file that something else has
// changed since is not overwritten unasked.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor_fixture.h"
#include "format_bytes.h"
#include "shell/general/general.h"

namespace {

namespace fs = std::filesystem;

class UnsavedTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    use_filename_based_level_types = true;
    addSheet(256, 256);
    blank.reset(16, 16, 1);
  }
  void TearDown() override {
    blank.reset(0, 0, 0);
    EditorTest::TearDown();
  }

  // A pencil press and release on cell (column, 0) with tile `number`: one edit.
  void paint(int column, int number) {
    chooseTool(TOOL_PENCIL);
    ed().setTile(number);
    ed().setSheet(0);
    ed().mouseDown(column * 48 + 1, 1, 0, 0, 1);
    ed().mouseUp(0, 0, 0, 0, 1);
  }
  // Saves under the map's name (answering the boxes with `answers`).
  bool saveTo(const std::string& name, std::initializer_list<int> answers = {}) {
    ui.answerBoxes(answers);
    ed().setLastSaveName(path(name));
    return ed().save(false);
  }
};

TEST_F(UnsavedTest, ChangedMeansDiffersFromTheFileThroughUndoAndRedo) {
  ASSERT_TRUE(saveTo("m.qv2"));
  ASSERT_TRUE(ed().load(path("m.qv2")));
  paint(0, 1);
  paint(1, 2);
  ASSERT_TRUE(saveTo("m.qv2"));
  EXPECT_FALSE(ed().getChanged());
  // Back to the loaded map, which is not what the file holds now.
  ed().doUndo();
  EXPECT_TRUE(ed().getChanged());
  ed().doUndo();
  EXPECT_TRUE(ed().getChanged());
  // Forward again to the saved state.
  ed().doRedo();
  EXPECT_TRUE(ed().getChanged());
  ed().doRedo();
  EXPECT_FALSE(ed().getChanged());
  // An edit after the save, undone: the saved state again.
  paint(2, 3);
  EXPECT_TRUE(ed().getChanged());
  ed().doUndo();
  EXPECT_FALSE(ed().getChanged());
  // Undone past the save and edited anew: the saved state is gone from the history.
  ed().doUndo();
  paint(3, 4);
  ed().doUndo();
  EXPECT_TRUE(ed().getChanged());
}

// Every way a save can fail to happen, from a tagged map of 16-pixel tiles saved as m.qv2.
TEST_F(UnsavedTest, ASaveThatDidNotHappenChangesNothing) {
  struct Row {
    const char* name;
    const char* target;           // the Save As target
    std::vector<int> answers;     // to the boxes, in order
    void (*prepare)(T_Leveleditor&, TileGrid&);
  };
  const Row rows[] = {
      {"declined format change", "m.map", {0}, nullptr},
      // The indexed format holds 4 layers and the map has 5 with a tile on the fifth.
      {"refused by the format", "m.area", {1},
       [](T_Leveleditor& e, TileGrid& g) {
         e.insertLayer(-1);
         g.at(0, 0, 4) = EditorTest::tile(3, 0, 16);
       }},
      // A tagged tile beyond the right edge of sheet 0 has no number of its own.
      {"refused wide map", "area", {1},
       [](T_Leveleditor&, TileGrid& g) { g.at(0, 0, 0) = makeTile(20, 0, 0, 20, 0); }},
      {"target that cannot be written", "no-such-folder/m.qv2", {}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(saveTo("m.qv2"));
    ASSERT_TRUE(ed().load(path("m.qv2")));
    ed().setLastSaveName(path("m.qv2"));
    ed().setOperatingFilename("m.qv2");
    draw_solids.assign(4, false);
    if (row.prepare) row.prepare(ed(), grid());
    const std::vector<bool> drawSolids = draw_solids;
    const int layers = ed().getNumLayers();

    ui.answerDialogs({{path(row.target)}});
    for (int answer : row.answers) ui.answerBoxes({answer});
    EXPECT_FALSE(ed().save(true));

    EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_TAGGED);
    EXPECT_EQ(General::tileSize, 16);
    EXPECT_TRUE(one_solids_layer);
    EXPECT_TRUE(General::can_add_and_delete_layers);
    EXPECT_EQ(draw_solids, drawSolids);
    EXPECT_EQ(ed().getLastSaveName(), path("m.qv2"));
    EXPECT_EQ(ed().getOperatingFilename(), "m.qv2");
    EXPECT_EQ(ed().getNumLayers(), layers);
    EXPECT_FALSE(fs::exists(path(row.target)));
    // The next Save goes where the map came from.
    ui.clearCalls();
    ASSERT_TRUE(ed().save(false));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Saved||The map has been saved."});
  }
}

// The file is changed behind the editor's back between the load and the save.
TEST_F(UnsavedTest, AFileChangedOnDiskIsNotOverwrittenUnasked) {
  const std::string file = path("m.qv2");
  const char* const kAsk = "File Changed|m.qv2 has been changed by another program since it was "
                           "opened or saved.|Replace it with this map?";
  auto changeOnDisk = [&](const char* text) {
    writeFile(file, chars(text));
    // A time of its own, whatever the clock's resolution.
    struct timespec times[2] = {{1, 0}, {1000000 + static_cast<long>(std::string(text).size()), 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  };
  ASSERT_TRUE(saveTo("m.qv2"));
  ASSERT_TRUE(ed().load(file));
  ed().setLastSaveName(file);
  paint(0, 1);

  // Unchanged since the load: no question.
  ui.clearCalls();
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Saved||The map has been saved."});

  // Changed since that save: asked, and No keeps the other program's file.
  changeOnDisk("another program's map");
  ui.clearCalls();
  ui.answerBoxes({0});
  EXPECT_FALSE(ed().save(false));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{kAsk});
  EXPECT_EQ(ui.boxes()[0].flags, ALLEGRO_MESSAGEBOX_YES_NO);
  EXPECT_EQ(readFile(file), chars("another program's map"));
  EXPECT_EQ(ed().getLastSaveName(), file);

  // Yes replaces it; the next save does not ask again.
  ui.clearCalls();
  ui.answerBoxes({1});
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{kAsk, "Saved||The map has been saved."}));
  ui.clearCalls();
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(ui.boxes().size(), 1u);

  // A file that is gone has nothing to lose.
  fs::remove(file);
  ui.clearCalls();
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Saved||The map has been saved."});
}

}  // namespace
