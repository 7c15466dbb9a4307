/*
 * Builds Allegro events by hand and runs them through the shell's handler, so that a test decides
 * when each one is handled. Setup loads the fonts and puts a queue on evtsrc; sending handles one
 * event and then drains what that handling posted there. Teardown clears the panel pointers, lets
 * the base fixture shut the toolkit down and only then destroys the fonts.
 */
#include "shell_events.h"

#include <allegro5/allegro_ttf.h>

#include "shell/general/general.h"
#include "shell/quick_reference.h"
#include "shell/value_dialogs.h"
#include "shell/window.h"
#include "vela/vela.h"

namespace {
constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
}

// ALLEGRO_EVENT is a union whose members start with the type, so both type assignments write the
// same field.
ALLEGRO_EVENT shellKey(unsigned type, int keyCode) {
  ALLEGRO_EVENT e{};
  e.type = type;
  e.keyboard.type = type;
  e.keyboard.keycode = keyCode;
  return e;
}

ALLEGRO_EVENT shellPress(int x, int y, int button) {
  ALLEGRO_EVENT e{};
  e.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
  e.mouse.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
  e.mouse.x = x;
  e.mouse.y = y;
  e.mouse.button = static_cast<unsigned>(button);
  return e;
}

ALLEGRO_EVENT shellEvent(unsigned type) {
  ALLEGRO_EVENT e{};
  e.type = type;
  return e;
}

void ShellEventsFixture::SetUp() {
  ShellFixture::SetUp();
  font16 = al_load_font(kFontFile, 16, 0);
  font13 = al_load_font(kFontFile, 13, 0);
  font9 = al_load_font(kFontFile, 9, 0);
  ASSERT_TRUE(font16 && font13 && font9) << kFontFile;
  font = help_font_big = help_font = font16;
  help_font_small = font13;
  help_font_tiny = font9;
  vela::setFont(font16);
  posted = al_create_event_queue();
  al_register_event_source(posted, &evtsrc);
}

void ShellEventsFixture::TearDown() {
  al_destroy_event_queue(posted);
  // Panels still open are registered widgets: the toolkit's layer deletes them.
  tileSizeGetterDummy = nullptr;
  tileSizeGetterSplitter = nullptr;
  tileSizeGetterContent = nullptr;
  tileSizeGetterTitlebar = nullptr;
  levelSizeGetterDummy = nullptr;
  levelSizeGetterSplitter = nullptr;
  levelSizeGetterContent = nullptr;
  levelSizeGetterTitlebar = nullptr;
  quickRefFrame = nullptr;
  quickRefTitlebar = nullptr;
  quickRefSplitter = quickRefBottomSplitter = nullptr;
  quickRefContent1 = quickRefContent2 = nullptr;
  ShellFixture::TearDown();
  // The globals and the toolkit let go of the fonts before these are destroyed below.
  font = help_font = help_font_big = help_font_small = help_font_tiny = nullptr;
  vela::setFont(nullptr);
  vela::clearKeyState();
  al_destroy_font(font16);
  al_destroy_font(font13);
  al_destroy_font(font9);
}

void ShellEventsFixture::send(ALLEGRO_EVENT event) {
  handle_event(event);
  pump();
}

// The press is drained before the release is sent, so a dialog closed by the press is gone when
// the release arrives.
void ShellEventsFixture::sendKey(int keyCode) {
  send(shellKey(ALLEGRO_EVENT_KEY_DOWN, keyCode));
  send(shellKey(ALLEGRO_EVENT_KEY_UP, keyCode));
}

// Asks the queue afresh on each turn, so events posted while another is being handled are run too.
void ShellEventsFixture::pump() {
  ALLEGRO_EVENT e;
  while (al_get_next_event(posted, &e)) handle_event(e);
}

int ShellEventsFixture::discardPosted() {
  int n = 0;
  ALLEGRO_EVENT e;
  while (al_get_next_event(posted, &e)) n++;
  return n;
}
