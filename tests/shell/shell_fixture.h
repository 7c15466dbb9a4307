#pragma once
// The editor's whole widget tree, built as start-up builds it but without a display: the
// toolkit gets a layer and a fixed screen size, and every global the shell sets is reset
// afterwards.
#include <gtest/gtest.h>

#include "editor/leveleditor.h"
#include "scripted_ui.h"

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Marks the map changed (as an edit would).
  void markChanged();
  static int groupTypeOf(const T_Leveleditor& editor);

  ScriptedUi ui;
};
