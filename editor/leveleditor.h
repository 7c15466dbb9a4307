#pragma once
// T_Leveleditor: the map being edited and the canvas on which the user edits it.
//
// The class is split into files by concern:
//   model.cpp        construction, new maps, sizes, layers, format choice, file dialog
//   map_io.cpp       load and save (the four formats live in formats/)
//   history.cpp      undo and redo snapshots (of the state in edit_state.h)
//   rows_layers.cpp  inserting and deleting rows, columns and layers
//   input.cpp        tools, pointer handling, writing one cell; keys go to the host
//   fill.cpp         flood fill and magic wand
//   selection.cpp    selection marks, marquee, clipboard, floating block, outlines
//   macro_mover.cpp  clone, macros, layer mover, groups
//   draw.cpp         the map and tile-sheet drawing callbacks
//
// Cells are addressed (column, row) everywhere; the grid is stored row by row.
#include <cstdint>
#include <deque>
#include <functional>
#include <stack>
#include <string>
#include <utility>
#include <vector>

#include "editor/edit_state.h"
#include "editor/file_stamp.h"
#include "editor/map_image.h"
#include "editor/tile_grid.h"
#include "widgets/canvas.h"

class T_Tileselector;
struct ALLEGRO_PATH;
namespace selection_outline {
struct CellRange;
}

// The memory the undo and redo history may hold, shared by every editor: a quarter of the
// machine's physical memory unless set. A snapshot that would pass it makes room by dropping
// the oldest steps; one larger than the whole budget is not kept at all.
size_t history_budget_bytes();
void set_history_budget_bytes(size_t bytes);

// The file-name part of a path: the text after its last slash or backslash, the whole path
// when it has neither.
std::string file_name_part(const std::string& path);

// A cell position on the fill and wand work stacks, as two floats (column, row).
struct TLV_Point {
  float x;
  float y;
};
TLV_Point mkpoint(int x, int y);

// Which layer's solid flags the solids overlay shows for `layer`: the layer itself for the
// wide format (solids per layer), otherwise 0.
int get_solids_layer(int layer);

// The tools, by the number that the current tool (getToolNum) and a recorded macro step hold.
enum Tool : int {
  TOOL_PENCIL = 0,
  TOOL_CLEAR = 1,
  TOOL_SOLIDS = 2,
  TOOL_MACRO = 3,
  TOOL_CLONE = 4,
  TOOL_LAYER_MOVER = 5,
  TOOL_FILL = 6,
  TOOL_MARQUEE = 7,
  TOOL_MAGIC_WAND = 8,
  // The fill with the right button, which matches cells on the topmost visible layers. A
  // macro step may hold it; it is never the current tool.
  TOOL_FILL_VISIBLE = 10,
};

// The two canvas callbacks.
void levelDrawCallback(int offsetX, int offsetY, int screenX, int screenY, int width, int height,
                       int layer);
void tileDrawCallback(int offsetX, int offsetY, int screenX, int screenY, int width, int height,
                      int layer);

// The editable state is a private base, so that its parts keep their plain names in the
// editor's code (tiles, marquee.floating, changed); a snapshot copies it whole.
class T_Leveleditor : public T_Canvas, private EditState {
 public:
  using _Tile = MapTile;
  using Group = MapGroup;
  using Marquee = EditState::Marquee;


  // One recorded macro step; x, y are relative to the cell of the first step.
  struct _TilePlusPlus {
    int32_t x, y, layer, number, sheet, tool, selX, selY, selW, selH;
  };

  // One undo or redo step: the editable state as it was, and the process-wide solids display
  // flags, which undo and redo put back with it. Its grids are stored copies, which share
  // their records with the map and with the other steps (TileGrid::store).
  struct Snapshot {
    EditState state;
    std::vector<bool> drawSolids;
    // Taken into the history's count of bytes (history.cpp).
    bool counted = false;
  };

  // An outline segment: two points in content pixels at the current scale.
  using Point = std::pair<float, float>;
  using Segment = std::pair<Point, Point>;

  T_Leveleditor(DrawCallback drawCallback, int layers, T_Tileselector* tileSelector);
  ~T_Leveleditor() override;

  // Pointer and keys (content pixels; button 1 left, 2 right). A key does what the host's key
  // table says (editor_host.h); leaving the layer mover by a key forgets the cells it moved.
  void keyDown(int keyCode) override;
  void mouseMove(int x, int y, int absX, int absY) override;
  void mouseDown(int x, int y, int absX, int absY, int button) override;
  void mouseUp(int x, int y, int absX, int absY, int button) override;

  // --- Map model -------------------------------------------------------------------------
  void new_level(int width, int height);
  void size(int width, int height);
  static _Tile createEmpty_Tile() { return emptyTile(); }

  int getWidth() const { return tiles.width(); }    // map width in cells
  int getHeight() const { return tiles.height(); }  // map height in cells
  int getNumLayers() const { return numLayers; }
  int getLayers() const { return numLayers; }
  int getCurrentLayer() const { return currentLayer; }
  int getLayer() const { return currentLayer; }
  void setLayer(int layer);
  void setSheet(int sheet) { currentSheet = sheet; }
  void setTile(int tile) { currentTile = tile; }
  bool getChanged() const { return changed; }
  LEVEL_TYPE get_level_type() const { return levelType; }
  // Works out the format for a file name and applies that format's settings.
  LEVEL_TYPE get_level_type(const std::string& fileName);
  const std::string& getLastSaveName() const { return lastSaveName; }
  void setLastSaveName(const std::string& name) { lastSaveName = name; }
  const std::string& getOperatingFilename() const { return operatingFilename; }
  void setOperatingFilename(const std::string& name) { operatingFilename = name; }
  const std::vector<Group>& getGroups() const { return groups; }
  void set_group_type(int type) { groupType = type; }
  bool isVisible(int layer) const;
  void toggleLayerVisibility(int layer);
  // Re-derives tile numbers after the tile sheets were (re)loaded or cut at another tile size,
  // so that every tile keeps its sheet position.
  void tilesLoaded();
  void resizeScrollpane();
  // Runs the native file dialog; the chosen path, or "" when cancelled.
  std::string getLoadSavePath(bool load);

  // --- Files -----------------------------------------------------------------------------
  bool load();
  bool load(const std::string& path);
  bool save(bool saveAs);
  bool save(const std::string& path, LEVEL_TYPE type);
  void load_error(const std::string& message, const std::string& detail);

  // --- The map as one value (map_image.cpp) -------------------------------------------------
  // Copies the map, its groups, format, file names and numbering into `image`.
  void take_map_image(MapImage& image) const;
  // The same but for the records (which a caller that writes them on another thread takes as
  // a stored copy, from storedState()).
  void take_map_facts(MapImage& image) const;
  // Makes `image` the map, with an empty history and no selection, changed (it differs from
  // its file); its tile numbers are worked out again for the sheets loaded now.
  void restore_map_image(MapImage&& image);

  // --- Rows, columns and layers ------------------------------------------------------------
  void insertRow(int row);
  void deleteRow(int row);
  void insertColumn(int column);
  void deleteColumn(int column);
  void insertLayer(int layer);
  void deleteLayer(int layer);

  // --- History -----------------------------------------------------------------------------
  void push_undo(bool clearRedo);
  void push_redo();
  void doUndo();
  void doRedo();
  void empty_undoes();
  void empty_redoes();
  void clear_undoes_redoes();
  size_t undoCount() const { return undoStack.size(); }
  size_t redoCount() const { return redoStack.size(); }
  // Snapshots stored on either stack since the editor was made; an action that raised it by n
  // made n undo or redo steps.
  size_t snapshotsTaken() const { return snapshotCount; }
  // Bytes held by the history (both stacks), counted by capacity, each record chunk that
  // steps share once (TileGrid::joinSet).
  size_t historyBytes() const { return historyHeld; }
  // A complete copy of the editable state for reading on another thread while editing goes
  // on (a recovery file written in the background, say). It costs what an undo step costs:
  // its grids are stored copies (TileGrid::store), whose records never change. Take it on the
  // editor's thread; on the other thread read its grids only as TileGrid says (forEachChunk,
  // plainCopy), or turn the whole state into ordinary grids there with plainState().
  EditState storedState();

  // --- Tools -------------------------------------------------------------------------------
  int getToolNum() const { return currentTool; }
  const char* getTool() const;
  // Makes `tool` the current tool; choosing the layer mover starts it afresh: its source is the
  // current layer, it has no destination and has moved no cell.
  void chooseTool(int tool);
  // The map cell under the pointer, -1, -1 before the pointer was over the editor and while it
  // is elsewhere; it may lie off the map, in the part of the view the map does not fill.
  int getCursorX() const { return cursorX; }
  int getCursorY() const { return cursorY; }
  bool cursorOnMap() const { return tiles.contains(cursorX, cursorY); }
  void placeTile(int x, int y, bool right);
  void use_tool(int tool, int x, int y, int layer, int number, int sheet, int selX, int selY,
                int selW, int selH);
  void do_big_pencil(int x, int y);
  bool getTile(int x, int y, int layer, int* number, int* sheet, bool* solid, bool* moved);

  // --- Fill and magic wand -----------------------------------------------------------------
  void fill(int startX, int startY, int layer, int px, int py, int refNumber, int refSheet,
            std::stack<TLV_Point>& stack, bool testVisible, bool clear, int selX, int selY,
            int selW, int selH);
  void fill_non_contiguous(int startX, int startY, int layer, int refNumber, int refSheet,
                           bool testVisible, bool clear, int selX, int selY, int selW, int selH);
  void magic(int startX, int startY, int layer, int px, int py, int refNumber, int refSheet,
             std::stack<TLV_Point>& stack, bool testVisible, bool subtract);
  void magic_non_contiguous(int startX, int startY, int layer, int refNumber, int refSheet,
                            bool testVisible, bool subtract);
  void add_sub_magic(std::pair<int, int> cell, bool subtract);

  // --- Selection and clipboard -------------------------------------------------------------
  void sel(int x, int y);
  void unsel(int x, int y);
  void unmark(std::pair<int, int> cell);
  void selectNone();
  void selectAll();
  void invertSelection();
  void get_marquee(int* x1, int* y1, int* x2, int* y2) const;
  bool is_marquee_marked() const { return marquee.marked; }
  bool is_marquee_floating() const { return marquee.floating; }
  void get_marquee_float_xy(int* x, int* y) const;
  std::vector<Segment> get_marked_bounds(int, int, int, int) const;
  std::vector<Segment> get_floating_bounds(int, int, int, int) const;
  // The outline segments of the floating block, else of the selection, of the cells that can
  // show in a view of width x height content pixels whose top-left content pixel is
  // (left, top); `out` is emptied first. Returns the number of cells read, which depends on
  // the view, not on the map's size.
  int64_t view_outline(int left, int top, int width, int height,
                       std::vector<Segment>& out) const;
  void copy_cut(int keyCode, bool allLayers);
  void paste();
  void delete_marquee(bool allLayers, bool pushUndo);
  // Delete and Delete All (key and menu): a floating block is thrown away, leaving the map
  // under it as it was (one undo step, which brings the block back); otherwise the selected
  // cells of the current layer, or of every layer, are cleared.
  void delete_selection(bool allLayers);
  bool anchor_marquee(bool onlyIfFloating);
  void marquee_float_to_selection();

  // --- Clone, macros, layer mover, groups --------------------------------------------------
  void record();
  bool getRecording() const { return recording; }
  void doMacro(int x, int y);
  void setMoverDestLayer(int layer) { moverDestLayer = layer; }
  // With a selection: adds the group of its rectangle with the group type of the Group menu,
  // or gives a group of that rectangle the type; with `remove`, deletes that group.
  void group_selection(bool remove);

  // Insert Layer Before, Insert Layer After and Delete Layer as the layer count and the
  // format allow (General::can_add_and_delete_layers). Called wherever either may have
  // changed without a layer edit: undo, redo, a new map, and by the shell after a load or a
  // save.
  void sync_layer_menu_items() const;

 private:
  friend struct LevelEditorTestAccess;

  // Hand-overs from the pointer and tool dispatch (input.cpp) to the features that own them.
  // Cells are inside the map unless said otherwise.
  void marquee_press(int cx, int cy);   // selection.cpp; the cell may lie outside the map
  void selection_drag(int cx, int cy);  // selection.cpp: a move while editing, marquee or wand
  void wand_press(int cx, int cy);      // fill.cpp (with selection.cpp's add/subtract/new)
  // fill.cpp: use_tool for the two fills, with use_tool's pattern rectangle (in a macro
  // replay the recorded one).
  void start_fill(int tool, int x, int y, int layer, int selX, int selY, int selW, int selH);
  // selection.cpp: the part the marquee and wand presses share: a press on a floating block,
  // else the undo step and the start of an add, subtract or new selection (new clears the
  // marks and stores the view offsets). The callers mark cells and set the bounding box.
  // Without `clearMarks` a new selection zeroes the counts but leaves the marks for the
  // caller to clear (the wand's search does, as it reads the map).
  enum class SelectionPress { DragBlock, Add, Subtract, New };
  SelectionPress begin_selection_press(int cx, int cy, bool clearMarks = true);
  // selection.cpp: appends the outline of the marked cells, or of the floating block's cells,
  // in a range of the map's (the block's) cells; the number of cells read.
  int64_t marked_outline(const selection_outline::CellRange& range,
                         std::vector<Segment>& out) const;
  int64_t floating_outline(const selection_outline::CellRange& range,
                           std::vector<Segment>& out) const;
  void clone_press();                   // macro_mover.cpp
  void clone_drag(int cx, int cy);      // macro_mover.cpp: a cell of a drag
  void record_step(int x, int y, int tool, int number, int sheet);  // macro_mover.cpp
  void mover_step(int x, int y);        // macro_mover.cpp: use_tool for the mover
  void choose_mover();                  // macro_mover.cpp: chooseTool(TOOL_LAYER_MOVER)
  void pick_tile(int cx, int cy);       // input.cpp: the pencil's right button
  void remember_pointer(int x, int y);  // input.cpp: the pointer's content pixel, for strokes
  // input.cpp: one cell of a drag with any tool but the marquee and the wand; a cell outside
  // the map writes nothing.
  void drag_cell(int cx, int cy);
  void discard_float();                 // selection.cpp: Delete on a floating block

  // history helpers (history.cpp)
  // Pushes a snapshot of the current state onto `stack` within the memory budget; false when
  // even an empty history could not hold it, and then the history is empty.
  bool push_snapshot(std::deque<Snapshot>& stack);
  // Bytes a snapshot of the current state needs.
  size_t state_bytes() const;
  // Frees the oldest steps (undo steps, then redo steps) until the history holds at most
  // `limit` bytes or nothing but `keep`. True when anything went.
  bool trim_history(size_t limit, const Snapshot* keep);
  // Undo and Redo enabled exactly when their stack holds steps.
  void sync_history_menu_items();
  // A snapshot of the current state, sharing the grids' records with them.
  void take_snapshot(Snapshot& s);
  // Makes the current state the one `s` holds, which is used up.
  void restore_snapshot(Snapshot& s);
  // Puts `s` on top of `stack`, whose oldest step goes when it passes the step limit.
  void push_step(std::deque<Snapshot>& stack, Snapshot&& s);
  // Empties `stack`.
  void drop_all_steps(std::deque<Snapshot>& stack);
  // A step entering or leaving the stacks, in historyHeld. Every push and pop of a stack goes
  // with one of them.
  void count_in(Snapshot& s);
  void count_out(Snapshot& s);
  // The editable state as one value.
  EditState& edit_state() { return *this; }
  const EditState& edit_state() const { return *this; }
  // What follows putting a snapshot back: layer count, layer chooser and menu items.
  void after_restore();

  // file helpers (map_io.cpp)
  // load(path) after the format was chosen: reads the file into the map, or shows the error.
  bool read_map_file(const std::string& path);
  // False when `path` is the file last read or written and something else has changed it
  // since, and the user does not want it replaced.
  bool may_overwrite(const std::string& path);
  // After a save: every step of the history now differs from the file (history.cpp).
  void mark_history_unsaved();
  // Applies `rewrite` to every tile record of the map, the clipboard, the selection's copy of
  // the map and every step of the history, each record once (history.cpp).
  void rewrite_tiles(const std::function<void(MapTile*, size_t)>& rewrite);

  // model helpers
  // Makes `grid` the map (its layer count must be numLayers) with the bookkeeping that size()
  // gives a new grid: visibility, selection counters, histories.
  void adoptGrid(TileGrid&& grid);
  // Applies the settings of a format (solids layer, layer edits, tile size).
  static void apply_level_type_settings(LEVEL_TYPE type);

  // model
  int numLayers;
  // Tiles per row of sheet 0 when the map's numbers were worked out (0: no sheet was loaded),
  // which tilesLoaded needs to keep every tile's position when the sheets change.
  int numberedPerRow = 0;
  int currentTile = -1;
  int currentSheet = -1;
  ALLEGRO_PATH* dialogPath = nullptr;
  std::string lastSaveName;
  std::string operatingFilename;
  std::string prevSaveName;
  std::string prevOperatingFilename;
  int32_t groupType = 0;
  LEVEL_TYPE levelType = LEVEL_TYPE_UNSET;
  // Set by save(path, type) when it has shown its own box for the failure.
  bool saveErrorShown = false;
  // Why the last save could not be written, for the "Save Error" box; empty when unknown.
  std::string saveFailure;
  // The file last read or written, and how it looked then.
  std::string diskPath;
  FileStamp diskStamp;
  // The user has been told that the map is too large to undo its edits.
  bool undoWarningShown = false;
  // The bytes of the last save, kept so that the next save reuses the storage.
  std::vector<uint8_t> saveBuffer;

  // history
  std::deque<Snapshot> undoStack;
  std::deque<Snapshot> redoStack;
  size_t snapshotCount = 0;
  // What historyBytes() reports, kept as steps come and go.
  size_t historyHeld = 0;

  // tools
  int currentTool = TOOL_PENCIL;
  int cursorX = -1;
  int cursorY = -1;
  bool editing = false;
  bool rightButton = false;
  int lastSolidX = -1;
  int lastSolidY = -1;
  int bigPencilX = -1;
  int bigPencilY = -1;
  // The pointer's last content pixel over the editor, and the cell size in pixels at the
  // time; 0 when there is none to draw a stroke on from (before the first event, after the
  // pointer was elsewhere, or the cell size has changed since).
  int pointerX = 0;
  int pointerY = 0;
  int pointerCell = 0;
  T_Tileselector* selector;

  // macro
  bool recording = false;
  int macroOriginX = -1;
  int macroOriginY = -1;
  std::vector<_TilePlusPlus> macro;

  // clone
  int cloneStartX = -1;
  int cloneStartY = -1;
  int cloneSelX = 0;
  int cloneSelY = 0;

  // layer mover
  int moverSourceLayer = 0;
  int moverDestLayer = -1;
  std::vector<std::pair<int32_t, int32_t>> movedCells;

  // The scroll pane's offsets when the selection was begun, which decide where a paste
  // goes. Not part of the editable state: undo leaves them.
  float viewOffsetX = 0;
  float viewOffsetY = 0;
};
