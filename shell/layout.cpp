/*
 * Builds the main window's widget tree out of nested two-pane splitters: a tool bar band, a work
 * area with the map view and the tile selector, and a status band. create_splitters_and_lists has
 * to run first, since create_views_and_assemble hangs those splitters and both lists into the tree
 * along with the views it makes itself. Sizes are set once the tree is complete, and a final
 * vela::resize follows them. Choosing an entry in the layer list leads back through layer_callback
 * to the shared levelEditor.
 */
#include "shell/layout.h"

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "vela/vela.h"
#include "widgets/blank.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/scrollpane.h"
#include "widgets/splitter.h"
#include "widgets/tileselector.h"
#include "widgets/toolbar.h"

// All of these stay null until create_splitters_and_lists runs; set_margins relies on that to skip
// the ones not made yet.
T_Splitter* rootSplitter = nullptr;
T_Splitter* bodySplitter = nullptr;
T_Splitter* workSplitter = nullptr;
T_Splitter* levelSideSplitter = nullptr;
T_Splitter* tileSideSplitter = nullptr;
T_Splitter* buffer1 = nullptr;
T_Splitter* buffer2 = nullptr;
T_Splitter* buffer3 = nullptr;
T_Splitter* buffer4 = nullptr;
T_Splitter* buffer5 = nullptr;
T_Splitter* buffer6 = nullptr;

namespace {

constexpr int kToolbarRow = 51;
constexpr int kStatusRow = 30;
constexpr int kListRow = 28;
constexpr int kMaximizedMargin = 5;
// A scroll step longer than any view: scrolling by it back and up ends at the start.
constexpr int kScrollToStart = -1000000;

ALLEGRO_COLOR listBox() { return al_map_rgb(0, 216, 255); }
ALLEGRO_COLOR listText() { return al_map_rgb(0, 0, 0); }
ALLEGRO_COLOR listHover() { return al_map_rgb(0, 162, 191); }
ALLEGRO_COLOR scrollTrack() { return al_map_rgb_f(0.5f, 0.5f, 0.5f); }
ALLEGRO_COLOR scrollBar() { return al_map_rgb(204, 204, 204); }

}  // namespace

// The entry's position in the list is passed on as the layer number, so the entries must stay in
// layer order. levelEditor is used unchecked and must exist before an entry can be chosen.
void layer_callback(int index) { levelEditor->setLayer(index); }

void create_splitters_and_lists() {
  buffer1 = new T_Splitter(1);
  buffer2 = new T_Splitter(1);
  buffer3 = new T_Splitter(1);
  buffer4 = new T_Splitter(1);
  buffer5 = new T_Splitter(1);
  buffer6 = new T_Splitter(1);
  rootSplitter = new T_Splitter(0);
  bodySplitter = new T_Splitter(0);
  workSplitter = new T_Splitter(1);
  workSplitter->setResizable(true);
  levelSideSplitter = new T_Splitter(0);
  tileSideSplitter = new T_Splitter(0);

  layerCombo = new T_Combobox(7, listBox(), listText(), listHover());
  layerCombo->set_callback(layer_callback);
  sheetCombo = new T_Combobox(7, listBox(), listText(), listHover());
  // Entry i stands for layer i, which is what layer_callback counts on.
  for (int i = 0; i < General::startLayers; i++) layerCombo->addValue("Layer " + std::to_string(i));
}

void create_views_and_assemble() {
  levelScrollpane = new T_Scrollpane(scrollTrack(), scrollBar());
  tileScrollpane = new T_Scrollpane(scrollTrack(), scrollBar());
  tileSelector = new T_Tileselector(tileDrawCallback);
  tileScrollpane->addScrollable(tileSelector);
  if (!tileSheets.empty()) {
    int w = 0;
    int h = 0;
    get_ss(&w, &h);
    tileScrollpane->setScrollSize(w, h);
  }

  // Takes the tile selector as an argument, so that has to be made before the editor.
  levelEditor = new T_Leveleditor(levelDrawCallback, General::startLayers, tileSelector);
  levelScrollpane->addScrollable(levelEditor);
  // The scroll size is the map's size as drawn: with tiles of 16 at scale 2 a cell is 32, and a
  // map 100 cells wide scrolls over 3200.
  int cell = General::tileSize * General::scale;
  levelScrollpane->setScrollSize(levelEditor->getWidth() * cell, levelEditor->getHeight() * cell);

  statusLabel = new T_Label("", al_map_rgb(0, 0, 0));
  statusLabel->setStatus(true);
  setTitle();
  // One flag per layer, so the editor must exist to give the count; the tool bar host reports
  // solids as hidden for an index past the end.
  draw_solids.assign(static_cast<size_t>(levelEditor->getNumLayers()), true);

  toolbar = new T_Toolbar();
  toolbar->setHost(&shell_toolbar_host());
  vela::addPostDrawWidget(toolbar);

  vela::setNewWidgetParent(nullptr);
  vela::addWidget(rootSplitter);
  // Each band sits inside a pair of buffer splitters: the outer one has a blank in its first pane,
  // the inner one a blank in its second, so the content lies between two margins.
  rootSplitter->addToFirstPane(buffer3);
  buffer3->addToFirstPane(new T_Blank(true, false));
  buffer3->addToSecondPane(buffer4);
  buffer4->addToFirstPane(toolbar);
  buffer4->addToSecondPane(new T_Blank(false, false));
  rootSplitter->addToSecondPane(bodySplitter);
  bodySplitter->addToFirstPane(buffer1);
  buffer1->addToFirstPane(new T_Blank(true, true));
  buffer1->addToSecondPane(buffer2);
  buffer2->addToFirstPane(workSplitter);
  workSplitter->addToFirstPane(levelSideSplitter);
  levelSideSplitter->addToFirstPane(layerCombo);
  levelSideSplitter->addToSecondPane(levelScrollpane);
  workSplitter->addToSecondPane(tileSideSplitter);
  tileSideSplitter->addToFirstPane(sheetCombo);
  tileSideSplitter->addToSecondPane(tileScrollpane);
  buffer2->addToSecondPane(new T_Blank(false, true));
  bodySplitter->addToSecondPane(buffer5);
  buffer5->addToFirstPane(new T_Blank(true, false));
  buffer5->addToSecondPane(buffer6);
  buffer6->addToFirstPane(statusLabel);
  buffer6->addToSecondPane(new T_Blank(false, false));

  vela::setFocus(bodySplitter);

  set_margins(window_maximized ? kMaximizedMargin : 0);
  // The -1 marks the pane that gets no fixed size. workSplitter, the one made resizable, is given
  // no size here.
  rootSplitter->setSplitSize(kToolbarRow, -1);
  bodySplitter->setSplitSize(-1, kStatusRow);
  levelSideSplitter->setSplitSize(kListRow, -1);
  tileSideSplitter->setSplitSize(kListRow, -1);
  vela::resize(nullptr);
}

void scroll_map_view_to_start() {
  if (levelScrollpane) levelScrollpane->scrollBy(kScrollToStart, kScrollToStart);
}

// The blank is the first pane of buffers 1, 3 and 5 and the second pane of 2, 4 and 6, so a margin
// of 5 becomes (5, -1) for the former and (-1, 5) for the latter. Moving a blank to the other pane
// means moving its buffer to the other loop.
void set_margins(int margin) {
  for (T_Splitter* s : {buffer1, buffer3, buffer5})
    if (s) s->setSplitSize(margin, -1);
  for (T_Splitter* s : {buffer2, buffer4, buffer6})
    if (s) s->setSplitSize(-1, margin);
}

