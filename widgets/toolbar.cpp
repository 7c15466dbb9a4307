/*
 * Draws a row of equally wide buttons and turns presses on them into calls on the host. The button
 * index ties the parts together: buttonAt() derives it from a pointer position, and the tool, key,
 * tooltip and icon lookups all take it. No tool state is kept here, as draw() asks the host each
 * time what to highlight. mouseMove() records the button, time and height of the last hover, from
 * which postDraw() decides whether and where to show a tooltip.
 */
#include "widgets/toolbar.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "vela/vela.h"

// draw() skips an icon that is still null, while its button goes on reacting to presses.
ALLEGRO_BITMAP* pencil_icon = nullptr;
ALLEGRO_BITMAP* fill_icon = nullptr;
ALLEGRO_BITMAP* clone_icon = nullptr;
ALLEGRO_BITMAP* clear_icon = nullptr;
ALLEGRO_BITMAP* solids_icon = nullptr;
ALLEGRO_BITMAP* marquee_icon = nullptr;
ALLEGRO_BITMAP* magic_wand_icon = nullptr;
ALLEGRO_BITMAP* mover_icon = nullptr;
ALLEGRO_BITMAP* macro_icon = nullptr;
ALLEGRO_BITMAP* record_icon = nullptr;
ALLEGRO_BITMAP* toggle_layer_icon = nullptr;
ALLEGRO_BITMAP* toggle_solids_icon = nullptr;
ALLEGRO_BITMAP* screenshot_icon = nullptr;

namespace {

// A change to the number or order of buttons has to be carried through the indexes below, the
// three tables and iconOf().
constexpr int kButtons = 13;
constexpr int kButtonWidth = 50;
constexpr int kRecordButton = 9;
constexpr int kToggleLayerButton = 10;
// This index is also the length of the key table, so this button and those after it need their own
// branch in mouseDown().
constexpr int kToggleSolidsButton = 11;
constexpr int kScreenshotButton = 12;

// Tool number per button; -1 for the buttons that are not tools.
constexpr int kToolOfButton[kButtons] = {0, 6, 4, 1, 2, 7, 8, 5, 3, -1, -1, -1, -1};

// Key sent to the level editor by buttons 0 to 10.
constexpr int kKeyOfButton[kToggleSolidsButton] = {
    ALLEGRO_KEY_P, ALLEGRO_KEY_F, ALLEGRO_KEY_K, ALLEGRO_KEY_C, ALLEGRO_KEY_S, ALLEGRO_KEY_Q,
    ALLEGRO_KEY_W, ALLEGRO_KEY_V, ALLEGRO_KEY_M, ALLEGRO_KEY_R, ALLEGRO_KEY_T};

constexpr const char* kTooltips[kButtons] = {
    "Pencil (P)",  "Fill (F)",         "Clone (K)",       "Clear (C)",
    "Solids (S)",  "Marquee (Q)",      "Magic Wand (W)",  "Layer Mover (V)",
    "Macro (M)",   "Record (R)",       "Toggle Layer (T)", "Toggle Solids (Ctrl+T)",
    "Screenshot (Enter)"};

ALLEGRO_BITMAP* iconOf(int button) {
  switch (button) {
    case 0: return pencil_icon;
    case 1: return fill_icon;
    case 2: return clone_icon;
    case 3: return clear_icon;
    case 4: return solids_icon;
    case 5: return marquee_icon;
    case 6: return magic_wand_icon;
    case 7: return mover_icon;
    case 8: return macro_icon;
    case 9: return record_icon;
    case 10: return toggle_layer_icon;
    case 11: return toggle_solids_icon;
    default: return screenshot_icon;
  }
}

// The button under a position relative to the bar, or -1.
int buttonAt(int rx, int ry) {
  // Negative positions are refused first because integer division would turn -1 into button 0. At
  // the right end, 649 gives button 12, while 650 gives 13 and is refused.
  if (rx < 0 || ry < 0 || rx / kButtonWidth > kButtons - 1) return -1;
  return rx / kButtonWidth;
}

void highlight(float fx, float fy, int button, ALLEGRO_COLOR colour) {
  const float left = fx + static_cast<float>(kButtonWidth * button);
  al_draw_filled_rectangle(left + 1, fy + 1, left + 49, fy + 49, colour);
}

}  // namespace

T_Toolbar::T_Toolbar() = default;

T_Toolbar::~T_Toolbar() = default;

// Searches the tool table backwards, from tool to button: tool 4 gives button 2, and a tool
// without a button, such as 9, gives -1.
int T_Toolbar::getToolIndex(int tool) {
  for (int i = 0; i < kButtons; i++) {
    if (kToolOfButton[i] == tool) return i;
  }
  return -1;
}

void T_Toolbar::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  al_draw_line(fx, fy + 51, fx + width, fy + 51, al_map_rgb(0, 0, 0), 1);

  // Highlights are painted before the icons and cover the same 48-pixel squares, so they show only
  // through the transparent parts of an icon.
  if (host != nullptr) {
    const int tool = getToolIndex(host->getToolNum());
    if (tool >= 0) highlight(fx, fy, tool, al_map_rgb_f(0.5f, 0.5f, 1.0f));
    if (host->getRecording()) highlight(fx, fy, kRecordButton, al_map_rgb_f(1.0f, 0.5f, 0.5f));
    if (host->solidsShown()) {
      highlight(fx, fy, kToggleSolidsButton, al_map_rgb_f(0.5f, 1.0f, 0.5f));
    }
    if (host->isVisible(host->getCurrentLayer())) {
      highlight(fx, fy, kToggleLayerButton, al_map_rgb_f(0.5f, 1.0f, 0.5f));
    }
  }

  for (int i = 0; i < kButtons; i++) {
    ALLEGRO_BITMAP* icon = iconOf(i);
    if (icon == nullptr) continue;
    al_draw_scaled_bitmap(icon, 0, 0, static_cast<float>(al_get_bitmap_width(icon)),
                          static_cast<float>(al_get_bitmap_height(icon)),
                          fx + static_cast<float>(kButtonWidth * i) + 1, fy + 1, 48, 48, 0);
  }
}

void T_Toolbar::postDraw(int ax, int) {
  // The hover test also guards the table lookup below, which must not be made with -1.
  if (hoverButton < 0 || help_font == nullptr) return;
  if (timing::clockSeconds() - hoverTime < 1.0) return;
  const char* text = kTooltips[hoverButton];
  const float bx = static_cast<float>(ax + kButtonWidth * hoverButton);
  // The box lines up with the button horizontally but hangs 24 pixels below the last pointer
  // height, which is absolute and needs no offset from the bar.
  const float ty = static_cast<float>(hoverY + 24);
  const float w = static_cast<float>(al_get_text_width(help_font, text));
  const float h = static_cast<float>(al_get_font_line_height(help_font));
  // The 10 added to each dimension leaves 5 pixels of padding on every side of the text.
  al_draw_filled_rectangle(bx + 5, ty, bx + 5 + w + 10, ty + h + 10, al_map_rgb(255, 255, 255));
  al_draw_rectangle(bx + 5.5f, ty + 0.5f, bx + 5 + w + 10, ty + h + 10, al_map_rgb(0, 0, 0), 1);
  al_draw_text(help_font, al_map_rgb(0, 0, 0), bx + 10, ty + 5, ALLEGRO_ALIGN_LEFT, text);
}

// Every movement over a button restarts the tooltip's wait.
void T_Toolbar::mouseMove(int rx, int ry, int, int ay) {
  hoverButton = buttonAt(rx, ry);
  if (hoverButton < 0) return;
  hoverTime = timing::clockSeconds();
  hoverY = ay;
}

void T_Toolbar::mouseDown(int rx, int ry, int, int, int) {
  const int button = buttonAt(rx, ry);
  if (button < 0 || host == nullptr) return;
  // These two buttons are tested first because the key table ends at button 10. The others send
  // the host their shortcut key, so a press on button 1 acts as the F key would.
  if (button == kToggleSolidsButton) {
    host->toggleSolids();
  } else if (button == kScreenshotButton) {
    host->screenshot();
  } else {
    host->keyDown(kKeyOfButton[button]);
  }
}

void T_Toolbar::mouseUp(int, int, int, int, int) {}
