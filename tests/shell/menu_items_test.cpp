// Queued enabling and disabling of menu items, and the Scale radio marks.
#include "shell/general/menu_items.h"

#include <gtest/gtest.h>

#include "scripted_ui.h"
#include "shell/general/clock.h"

namespace {

// Checks, against a scripted interface and a test clock, that menu item changes wait in global
// queues until due, and that one Scale item is marked at a time. SetUp empties both queues and
// fixes the time at 100.0; after that, time moves only where a test sets it, and due changes take
// effect in apply_menu_item_changes.
class MenuItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enable_menu_items.clear();
    disable_menu_items.clear();
    menu_item_timer_ticking = false;
    timing::setTestClock(100.0);
  }
  void TearDown() override { timing::useRealClock(); }
  ScriptedUi ui;
};

TEST_F(MenuItemsTest, ChangeAppliesAfterATenthOfASecond) {
  enable_undo_menu_item();
  EXPECT_TRUE(menu_item_timer_ticking);
  timing::setTestClock(100.05);
  apply_menu_item_changes();
  EXPECT_EQ(ui.flags(EDIT_UNDO_ID), -1);
  timing::setTestClock(100.1);
  apply_menu_item_changes();
  EXPECT_EQ(ui.flags(EDIT_UNDO_ID), 0);
  EXPECT_FALSE(menu_item_timer_ticking);
}

TEST_F(MenuItemsTest, OppositeRequestCancelsThePendingOne) {
  enable_copy_menu_item();
  timing::setTestClock(100.05);
  disable_copy_menu_item();
  EXPECT_TRUE(enable_menu_items.empty());
  // The first request would be due by now (100.0 + 0.1), but the second, made at 100.05, is due at
  // 100.15.
  timing::setTestClock(100.12);
  apply_menu_item_changes();
  EXPECT_EQ(ui.flags(EDIT_COPY_ID), -1) << "due 0.1 s after the second request";
  timing::setTestClock(100.16);
  apply_menu_item_changes();
  EXPECT_EQ(ui.flags(EDIT_COPY_ID), ALLEGRO_MENU_ITEM_DISABLED);
  EXPECT_EQ(ui.calls("setMenuItemFlags").size(), 1u);
}

TEST_F(MenuItemsTest, RepeatedRequestPushesTheDueTime) {
  disable_paste_menu_item();
  timing::setTestClock(100.08);
  disable_paste_menu_item();
  ASSERT_EQ(disable_menu_items.size(), 1u);
  EXPECT_DOUBLE_EQ(disable_menu_items[0].due, 100.18);
  timing::setTestClock(100.15);
  apply_menu_item_changes();
  EXPECT_EQ(ui.flags(EDIT_PASTE_ID), -1);
  EXPECT_TRUE(menu_item_timer_ticking);
}

TEST_F(MenuItemsTest, ScaleMarkGoesToOneItem) {
  toggleCheckboxes(3);
  // Looking at all ten items also catches a mark left on a wrong one.
  for (int k = 1; k <= 10; k++)
    EXPECT_EQ(ui.flags(SCALE_ID + k), k == 3 ? 3 : 1) << k;
}

}  // namespace
