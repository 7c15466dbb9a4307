// What shows behind a native box: the editor, drawn again when the dialog before it closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Rect {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Save As keeps the program inside the editor's save until the "Saved" box is answered, so
// nothing but the redraw after the file dialog can paint where the dialog was.
TEST_F(MapWindowTest, BehindTheSavedBoxIsTheEditorNotTheFileDialog) {
  ASSERT_TRUE(startWithMap(taggedMap(6, 4, 1, {{1, 1, 0, 2, 1, 0}})));
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(2, 1)));
  int ox = 0, oy = 0;
  session.origin(&ox, &oy);
  // The lists and both views: the rows above and below change with the pointer.
  const Rect work{ox, oy + 51, 1000, 700 - 51 - 30};
  const Image before = session.capture();

  session.key("ctrl+shift+s");
  unsigned long dialog = session.waitForDialog("Save Area");
  ASSERT_NE(dialog, 0u);
  Rect shown{};
  ASSERT_TRUE(session.grownGeometry(dialog, Session::kFileDialogGrown.first,
                                    Session::kFileDialogGrown.second, &shown.x, &shown.y,
                                    &shown.w, &shown.h));
  ASSERT_TRUE(session.chooseFile("Save Area", (session.home() / "saved.qv2").string()));
  unsigned long box = session.waitForDialog("Saved");
  ASSERT_NE(box, 0u);
  Rect boxShown{};
  ASSERT_TRUE(session.grownGeometry(box, Session::kBoxGrown.first, Session::kBoxGrown.second,
                                    &boxShown.x, &boxShown.y, &boxShown.w, &boxShown.h));

  // Where the dialog covered the work area and the box does not, the editor is back: all but
  // the few pixels of the pointer's cell outline as before.
  int compared = 0, same = 0;
  bool editorShown = waitUntil([&] {
    Image now = session.capture();
    compared = same = 0;
    for (int y = work.y; y < work.y + work.h; y++)
      for (int x = work.x; x < work.x + work.w; x++) {
        if (!shown.contains(x, y) || boxShown.contains(x, y)) continue;
        compared++;
        if (now.at(x, y) == before.at(x, y)) same++;
      }
    return compared > 100000 && same >= compared * 95 / 100;
  }, 5s);
  EXPECT_TRUE(editorShown) << same << " of " << compared << " pixels as before";
  EXPECT_TRUE(session.answerBox("Saved", 0, 1));
}

}  // namespace
}  // namespace e2e
