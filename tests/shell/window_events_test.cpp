// The shell's handling of single events and the status line, on the headless widget tree.
#include <gtest/gtest.h>

#include <string>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/status_line.h"
#include "shell/window.h"
#include "shell_fixture.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/label.h"

namespace {

// Feeds single hand-made events to handle_event and reads the result from the shell's globals, its
// widgets and the boxes recorded by the scripted UI.
class WindowEventsTest : public ShellFixture {
 protected:
  // Value-initialisation zeroes the rest of the event, so it carries no modifier bits unless a
  // test sets them afterwards.
  static ALLEGRO_EVENT keyEvent(unsigned type, int key) {
    ALLEGRO_EVENT e{};
    e.type = type;
    e.keyboard.keycode = key;
    return e;
  }
};

TEST_F(WindowEventsTest, StatusLineOffTheMap) {
  mouse_x = mouse_y = levelX = levelY = -1;
  General::scale = 1;
  EXPECT_EQ(build_status_line(),
            "Tool: Pencil     Size: 20x20     Level: -1,-1     Pixel: -1,-1     Tile: 0,0,#0");
  // At scale 2 the same -1 values print as 0, as integer division gives: -1 / 2 truncates towards
  // zero. Off the map therefore reads as -1 only at scale 1.
  General::scale = 2;
  EXPECT_EQ(build_status_line(),
            "Tool: Pencil     Size: 20x20     Level: 0,0     Pixel: 0,0     Tile: 0,0,#0");
}

TEST_F(WindowEventsTest, FKeyBeyondTheLayersChangesNothing) {
  ALLEGRO_EVENT up = keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_F9);
  // A marker text: if the status line were rebuilt, it would be overwritten and the last check
  // would fail.
  statusLabel->setText("before");
  EXPECT_TRUE(handle_event(up));
  EXPECT_EQ(levelEditor->getLayer(), 0);
  EXPECT_EQ(statusLabel->getLine(0), "before") << "the status line is not rebuilt";
}

TEST_F(WindowEventsTest, FKeyChoosesThenTogglesALayer) {
  ALLEGRO_EVENT up = keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_F2);
  // The first release makes layer 1 current and leaves it visible. The second finds it already
  // current and hides it, so the order of the two calls matters.
  handle_event(up);
  EXPECT_EQ(levelEditor->getLayer(), 1);
  EXPECT_EQ(layerCombo->getSelected(), 1);
  EXPECT_TRUE(levelEditor->isVisible(1));
  handle_event(up);
  EXPECT_FALSE(levelEditor->isVisible(1));
}

TEST_F(WindowEventsTest, DigitKeysSetTheScale) {
  struct Case {
    int key;
    int scale;
  };
  // One row from the main digits, one from the keypad, and 0, which means scale 10.
  for (Case c : {Case{ALLEGRO_KEY_1, 1}, Case{ALLEGRO_KEY_PAD_7, 7}, Case{ALLEGRO_KEY_0, 10}}) {
    ALLEGRO_EVENT down = keyEvent(ALLEGRO_EVENT_KEY_DOWN, c.key);
    handle_event(down);
    EXPECT_EQ(General::scale, c.scale) << c.key;
  }
}

struct WindowKeyRow {
  const char* name;
  unsigned type;
  int key;
  int modifiers;  // the event's modifier bits
  const char* question;  // the box asked before the changed map is replaced; null: none
};

class WindowKeyTest : public WindowEventsTest,
                      public ::testing::WithParamInterface<WindowKeyRow> {};

// Ctrl+O and Ctrl+N are read from the characters, with the Ctrl bit the event carries.
TEST_P(WindowKeyTest, OpenAndNewAskFirst) {
  // With the map marked as changed, a row that expects no box shows that the key was not taken,
  // not that there was nothing to ask about.
  markChanged();
  ALLEGRO_EVENT e = keyEvent(GetParam().type, GetParam().key);
  e.keyboard.modifiers = static_cast<unsigned>(GetParam().modifiers);
  handle_event(e);
  if (!GetParam().question) {
    EXPECT_TRUE(ui.boxes().empty());
    return;
  }
  // ASSERT stops the test here on a wrong count, before boxes()[0] could index an empty vector.
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].heading, "The map has changed!");
  EXPECT_EQ(ui.boxes()[0].text, GetParam().question);
}

// Shift beside Ctrl does not stop the shortcut, while Alt alone does not trigger it. The last row
// has the Ctrl bit but is a key press, not a character, so no box appears.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTest,
    ::testing::Values(
        WindowKeyRow{"ctrl_o", ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_O, ALLEGRO_KEYMOD_CTRL,
                     "Really load a new map?"},
        WindowKeyRow{"ctrl_shift_n", ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_N,
                     ALLEGRO_KEYMOD_CTRL | ALLEGRO_KEYMOD_SHIFT, "Really create a new map?"},
        WindowKeyRow{"o_alone", ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_O, 0, nullptr},
        WindowKeyRow{"n_with_alt", ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_N, ALLEGRO_KEYMOD_ALT,
                     nullptr},
        WindowKeyRow{"ctrl_n_as_a_press", ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_N,
                     ALLEGRO_KEYMOD_CTRL, nullptr}),
    [](const ::testing::TestParamInfo<WindowKeyRow>& row) { return std::string(row.param.name); });

TEST_F(WindowEventsTest, EnterAndKeypadEnterTakeAScreenshot) {
  for (int key : {ALLEGRO_KEY_ENTER, ALLEGRO_KEY_PAD_ENTER}) {
    // Forgets the previous key's box, so that the count of one holds for each key separately.
    ui.clearCalls();
    ALLEGRO_EVENT down = keyEvent(ALLEGRO_EVENT_KEY_DOWN, key);
    handle_event(down);
    ASSERT_EQ(ui.boxes().size(), 1u) << key;
    EXPECT_EQ(ui.boxes()[0].title, "Screenshot Saved");
  }
  ui.clearCalls();
  // Releasing the key must not take a second screenshot.
  ALLEGRO_EVENT up = keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ENTER);
  handle_event(up);
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(WindowEventsTest, CtrlTFlipsTheSolidsDrawingOfTheCurrentLayer) {
  ALLEGRO_EVENT ctrl = keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LCTRL);
  // The T event below has no modifier bits, so the held Ctrl is known only through the toolkit's
  // key state, which this call sets.
  vela::handleEvent(&ctrl);
  ALLEGRO_EVENT t = keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_T);
  handle_event(t);
  EXPECT_FALSE(draw_solids[0]);
  // No release event is sent for Ctrl, so the held key is dropped here.
  vela::clearKeyState();
}

}  // namespace
