// The native-dialog seam tells the shell each time a box or a dialog is over, whichever
// interface is in force, so that the window can be drawn again before anything else opens.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scripted_ui.h"
#include "shell/commands.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "shell_fixture.h"
#include "temp_dir.h"

namespace {

// For each time the handler ran: the file dialogs and the boxes shown until then.
std::vector<std::pair<size_t, size_t>> closings;
const ScriptedUi* scripted = nullptr;

void recordClosing() {
  closings.emplace_back(scripted->calls("fileDialog").size(), scripted->boxes().size());
}

class DialogClosedTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    scripted = &ui;
    closings.clear();
    native::setDialogClosedHandler(recordClosing);
  }
  void TearDown() override {
    native::setDialogClosedHandler(nullptr);
    ShellFixture::TearDown();
  }
  TempDir dir;
};

TEST_F(DialogClosedTest, RunsWhenTheSaveDialogClosesBeforeTheSavedBoxAndAgainAfterIt) {
  ui.clearCalls();
  ui.answerDialogs({{dir.file("map.qv2")}});
  run_command(FILE_SAVE_AS_ID);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Saved");
  const std::vector<std::pair<size_t, size_t>> expected = {{1, 0}, {1, 1}};
  EXPECT_EQ(closings, expected);
}

}  // namespace
