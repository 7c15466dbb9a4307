#pragma once
// Feeding events to the shell's loop step by step on the headless widget tree: synthesized
// keys and presses, and the shell's own user events, which the fixture collects from the
// shell's event source and hands back to the loop.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <string>

#include "shell_fixture.h"

ALLEGRO_EVENT shellKey(unsigned type, int keyCode);
ALLEGRO_EVENT shellPress(int x, int y, int button = 1);
ALLEGRO_EVENT shellEvent(unsigned type);

// The shell fixture with the window's fonts loaded (Liberation Sans at 16, 13 and 9; line
// height 18 at 16) and a queue on the shell's user event source.
class ShellEventsFixture : public ShellFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one event through the loop's handling, then every user event it posted.
  void send(ALLEGRO_EVENT event);
  void sendKey(int keyCode);
  // Hands the posted user events to the loop until none is left.
  void pump();
  // Drops the posted user events; their number.
  int discardPosted();

  ALLEGRO_FONT* font16 = nullptr;
  ALLEGRO_FONT* font13 = nullptr;
  ALLEGRO_FONT* font9 = nullptr;
  ALLEGRO_EVENT_QUEUE* posted = nullptr;
};
