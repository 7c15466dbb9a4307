// Opening, routing events to and closing the two value-entry dialogs.
#include "shell/value_dialogs.h"

#include <allegro5/allegro_native_dialog.h>

#include <algorithm>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/tilesheets.h"
#include "vela/vela.h"
#include "widgets/input_getter.h"
#include "widgets/scrollpane.h"
#include "widgets/splitter.h"
#include "widgets/tileselector.h"
#include "widgets/titlebar.h"

InputGetterDummy* tileSizeGetterDummy = nullptr;
T_Splitter* tileSizeGetterSplitter = nullptr;
TileSizeGetter* tileSizeGetterContent = nullptr;
T_Titlebar* tileSizeGetterTitlebar = nullptr;

InputGetterDummy* levelSizeGetterDummy = nullptr;
T_Splitter* levelSizeGetterSplitter = nullptr;
LevelSizeGetter* levelSizeGetterContent = nullptr;
T_Titlebar* levelSizeGetterTitlebar = nullptr;

namespace {

constexpr int kTitleRow = 28;

void displaySize(int* w, int* h) {
  if (display) {
    *w = al_get_display_width(display);
    *h = al_get_display_height(display);
  } else {
    vela::getScreenSize(w, h);
  }
}

// Builds the panel around `content` (already created) and adds it as a top-level widget
// centred horizontally, its top at three quarters of the centred position but not above 0.
void openDialog(InputGetterDummy*& dummy, T_Splitter* splitter, InputGetter* content,
                T_Titlebar*& titlebar, const char* title) {
  dummy = new InputGetterDummy();
  int w = content->getWidth();
  int h = content->getHeight();
  int dw = 0;
  int dh = 0;
  displaySize(&dw, &dh);
  int x = dw / 2 - w / 2;
  int y = std::max(0, static_cast<int>((dh / 2 - h / 2) * 0.75));
  dummy->setSize(w, h);
  dummy->setPosition(x, y);
  titlebar = new T_Titlebar(content, title, al_map_rgb(0, 0, 0), 1);
  splitter->addToFirstPane(titlebar);
  splitter->addToSecondPane(content);
  vela::setNewWidgetParent(nullptr);
  vela::addWidget(dummy);
  vela::setNewWidgetParent(dummy);
  vela::addWidget(splitter);
  vela::setNewWidgetParent(nullptr);
  splitter->setSplitSize(kTitleRow, -1);
  vela::resize(nullptr);
}

// Takes the dialog out of the toolkit and deletes its widgets (the splitter's panes too: once
// removed they belong to no layer). True when the dialog was open.
template <class Content>
bool closeDialog(InputGetterDummy*& dummy, T_Splitter*& splitter, Content*& content,
                 T_Titlebar*& titlebar) {
  if (!dummy) return false;
  dummy->remove();
  delete titlebar;
  delete content;
  delete splitter->getFirstPane();
  delete splitter->getSecondPane();
  delete splitter;
  delete dummy;
  dummy = nullptr;
  splitter = nullptr;
  content = nullptr;
  titlebar = nullptr;
  return true;
}

}  // namespace

void add_tile_size_getter() {
  if (tileSizeGetterDummy) return;
  tileSizeGetterSplitter = new T_Splitter(0);
  tileSizeGetterContent = new TileSizeGetter(font, General::tileSize);
  openDialog(tileSizeGetterDummy, tileSizeGetterSplitter, tileSizeGetterContent,
             tileSizeGetterTitlebar, "Set Tile Size");
}

void add_level_size_getter() {
  if (levelSizeGetterDummy) return;
  levelSizeGetterSplitter = new T_Splitter(0);
  levelSizeGetterContent = new LevelSizeGetter(font);
  openDialog(levelSizeGetterDummy, levelSizeGetterSplitter, levelSizeGetterContent,
             levelSizeGetterTitlebar, "New Map");
}

void maybe_remove_input_getters() {
  bool closed = closeDialog(tileSizeGetterDummy, tileSizeGetterSplitter, tileSizeGetterContent,
                            tileSizeGetterTitlebar);
  closed = closeDialog(levelSizeGetterDummy, levelSizeGetterSplitter, levelSizeGetterContent,
                       levelSizeGetterTitlebar) ||
           closed;
  // The dialog took every key release while it was open; none of them reached the toolkit.
  if (closed) vela::clearKeyState();
}

bool input_getter_open() { return tileSizeGetterDummy || levelSizeGetterDummy; }

void route_to_input_getter(ALLEGRO_EVENT& event) {
  InputGetterDummy* dummy = tileSizeGetterDummy;
  InputGetter* content = tileSizeGetterContent;
  if (!dummy) {
    dummy = levelSizeGetterDummy;
    content = levelSizeGetterContent;
  }
  // A dialog that has asked to close takes nothing more, its title bar included.
  if (!dummy || content->isClosing()) return;
  // A press on the panel also reaches the title bar (its close cross).
  if (event.type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN &&
      vela::determineTopLevelOwner(event.mouse.x, event.mouse.y) == dummy)
    vela::handleEvent(&event);
  content->handle_event(&event);
}

bool is_input_getter_widget(vela::VelaWidget* widget) {
  if (!widget) return false;
  return (tileSizeGetterDummy &&
          (widget == tileSizeGetterTitlebar || widget == tileSizeGetterContent)) ||
         (levelSizeGetterDummy &&
          (widget == levelSizeGetterTitlebar || widget == levelSizeGetterContent));
}

void apply_tile_size(int value) {
  if (value == General::tileSize) return;
  int answer = native::ui().messageBox(display, "Warning",
                                       "Tile size changes can alter the level structure.",
                                       "Continue?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  vela::clearKeyState();
  if (answer != 1) return;
  General::tileSize = value;
  loadTileSheets(tile_load_path.c_str());
  if (levelEditor) levelEditor->resizeScrollpane();
  scroll_map_view_to_start();
  if (tileSelector) tileSelector->setSelected(0, 0, 1, 1);
  my_tile_size = value;
  save_tile_size = value;
  if (!tileSheets.empty() && tileScrollpane) {
    int w = 0;
    int h = 0;
    get_ss(&w, &h);
    tileScrollpane->setScrollSize(w, h);
  }
}
