// A long editing session at random: thousands of edits with every tool, the selection and
// clipboard keys, row, column and layer edits, groups, macros and undo and redo, each made as
// the user makes it (pointer presses, drags and releases and keys, with modifiers held through
// the toolkit's key state). After every step the model's invariants are checked, and every
// undo and redo must put back exactly a state recorded on the way. At the end the last 32
// steps are undone and redone, each compared byte for byte.
//
// The sessions are seeded and reproducible. TILVANE_SESSION_SEED=N runs only seed N;
// TILVANE_SESSION_STEPS=N sets the steps per session (default 4000, three sessions).
#include <allegro5/allegro.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/tileselector.h"

namespace {

constexpr int kPerRow = 8;  // tiles per sheet row
constexpr int kRows = 4;    // tile rows per sheet
constexpr int kSheets = 2;
constexpr int kCell = 16 * 3;  // a cell in content pixels at tile size 16, scale 3
constexpr size_t kSteps = 32;
// The session keeps the map small enough to copy after every step; the editor's own limits
// (256 rows and columns, 16 layers) have their own tests.
constexpr int kMaxSide = 28;
constexpr int kMaxLayers = 8;

// What the history must give back: the editor's whole editable state (the map, groups,
// selection counters, selection and clipboard, layer visibility, current layer and change flag)
// and the solids display flags.
struct State {
  EditState edit;
  std::vector<bool> drawSolids;

  bool operator==(const State&) const = default;
};

// The parts that differ, for the failure message.
std::string difference(const State& a, const State& b) {
  std::ostringstream out;
  const EditState& x = a.edit;
  const EditState& y = b.edit;
  if (x.tiles.width() != y.tiles.width() || x.tiles.height() != y.tiles.height() ||
      x.tiles.layers() != y.tiles.layers())
    out << "size " << x.tiles.width() << "x" << x.tiles.height() << "x" << x.tiles.layers()
        << " vs " << y.tiles.width() << "x" << y.tiles.height() << "x" << y.tiles.layers() << "; ";
  else if (!(x.tiles == y.tiles))
    out << "records; ";
  if (x.groups != y.groups) out << "groups; ";
  if (x.selectedCount != y.selectedCount || x.selectedInColumn != y.selectedInColumn ||
      x.selectedInRow != y.selectedInRow)
    out << "selection counters; ";
  const EditState::Marquee& m = x.marquee;
  const EditState::Marquee& n = y.marquee;
  if (m.left != n.left || m.top != n.top || m.right != n.right || m.bottom != n.bottom ||
      m.marked != n.marked || m.floating != n.floating)
    out << "marquee; ";
  if (m.clipboardFull != n.clipboardFull || m.allLayers != n.allLayers || !(m.block == n.block) ||
      m.floatX != n.floatX || m.floatY != n.floatY)
    out << "clipboard; ";
  if (m.floatDragging != n.floatDragging || m.floatLastX != n.floatLastX ||
      m.floatLastY != n.floatLastY)
    out << "block drag; ";
  if (!(m.snapshot == n.snapshot) || m.startX != n.startX || m.startY != n.startY ||
      m.lastX != n.lastX || m.lastY != n.lastY)
    out << "marquee drag; ";
  if (x.layerVisible != y.layerVisible || a.drawSolids != b.drawSolids) out << "layer lists; ";
  if (x.currentLayer != y.currentLayer || x.changed != y.changed) out << "layer or change flag; ";
  return out.str();
}

// A copy of its own: a snapshot's grids share their records with the map and the other steps,
// and the model must not change with them.
State fromSnapshot(const T_Leveleditor::Snapshot& s) {
  return State{plainState(s.state), s.drawSolids};
}

int envNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

class LongSessionTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (int s = 0; s < kSheets; s++) addSheet(kPerRow * 16, kRows * 16);
    blank.reset(kRows, kPerRow, kSheets);
    blank.set(kRows - 1, kPerRow - 1, 0, true);  // one blank tile that nothing may paint
    editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, &selector);
  }
  void TearDown() override {
    vela::clearKeyState();
    blank.reset(0, 0, 0);
    EditorTest::TearDown();
  }

  // --- the session -------------------------------------------------------------------------

  void runSession(unsigned seed, int steps);

  void randomMap() {
    LEVEL_TYPE type = pick(2) ? LEVEL_TYPE_WIDE : LEVEL_TYPE_TAGGED;
    Access::levelType(ed()) = type;
    one_solids_layer = type != LEVEL_TYPE_WIDE;
    const int width = range(1, 20), height = range(1, 20), layers = range(1, 5);
    resizeMap(width, height, layers);
    draw_solids.assign(layers, true);
    for (MapTile& t : grid().records()) {
      if (pick(3) == 0) t = tile(range(0, kPerRow * kRows - 1), range(0, kSheets - 1), kPerRow);
      t.solid = pick(6) == 0;
    }
    for (int g = range(0, 3); g > 0; g--) {
      MapGroup group{range(1, 7), 0, range(0, width - 1), range(0, height - 1), 1, 1};
      group.width = range(1, width - group.x);
      group.height = range(1, height - group.y);
      Access::groups(ed()).push_back(group);
    }
    macroRecording = false;
  }

  // One random step; `description` says what it was.
  void randomStep(std::string& description);

  // The pointer at a cell, in content pixels; now and then outside the map.
  int px(int column) { return column * kCell + range(0, kCell - 1); }
  int randomColumn() { return pick(12) == 0 ? ed().getWidth() + range(0, 2) : range(0, ed().getWidth() - 1); }
  int randomRow() { return pick(12) == 0 ? ed().getHeight() + range(0, 2) : range(0, ed().getHeight() - 1); }

  static void hold(int key) {
    ALLEGRO_EVENT e{};
    e.type = ALLEGRO_EVENT_KEY_DOWN;
    e.keyboard.keycode = key;
    vela::handleEvent(&e);
  }
  // Shift, Ctrl and Alt each held with probability 1 / `odds`.
  std::string holdRandomModifiers(int odds) {
    std::string held;
    if (pick(odds) == 0) hold(ALLEGRO_KEY_LSHIFT), held += "shift+";
    if (pick(odds) == 0) hold(ALLEGRO_KEY_LCTRL), held += "ctrl+";
    if (pick(odds) == 0) hold(ALLEGRO_KEY_ALT), held += "alt+";
    return held;
  }
  void key(int code, const std::vector<int>& modifiers) {
    for (int m : modifiers) hold(m);
    ed().keyDown(code);
    vela::clearKeyState();
  }

  // --- checks ------------------------------------------------------------------------------

  State capture() { return State{Access::state(ed()), draw_solids}; }

  void checkInvariants();

  // The history as the session expects it: the states recorded when each step was taken.
  std::deque<State> undoModel;
  std::deque<State> redoModel;
  void modelPush(std::deque<State>& stack, State s) {
    stack.push_back(std::move(s));
    if (stack.size() > kSteps) stack.pop_front();
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  int range(int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi)(rng); }

  std::mt19937 rng;
  T_Tileselector selector{nullptr};
  bool macroRecording = false;
  // Steps that are undo or redo rather than edits.
  enum class Kind { Edit, Cut, DeleteRow, Undo, Redo };
  Kind kind = Kind::Edit;
};

void LongSessionTest::checkInvariants() {
  T_Leveleditor& e = ed();
  const TileGrid& g = grid();
  const int w = g.width(), h = g.height(), layers = g.layers();
  ASSERT_TRUE(w >= 1 && h >= 1 && layers >= 1) << w << "x" << h << "x" << layers;
  ASSERT_EQ(e.getNumLayers(), layers);
  ASSERT_EQ(Access::layerVisible(e).size(), static_cast<size_t>(layers));
  ASSERT_EQ(draw_solids.size(), static_cast<size_t>(layers));
  ASSERT_TRUE(e.getCurrentLayer() >= 0 && e.getCurrentLayer() < layers) << e.getCurrentLayer();
  ASSERT_EQ(Access::selectedInColumn(e).size(), static_cast<size_t>(w));
  ASSERT_EQ(Access::selectedInRow(e).size(), static_cast<size_t>(h));

  std::vector<int32_t> inColumn(w, 0), inRow(h, 0);
  int32_t count = 0;
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++) {
      const MapTile* cell = g.cell(c, r);
      ASSERT_EQ(cell[0].flags & ~(TILE_SELECTED | TILE_VISITED), 0) << c << "," << r;
      if (cell[0].flags & TILE_SELECTED) count++, inColumn[c]++, inRow[r]++;
      for (int k = 0; k < layers; k++) {
        const MapTile& t = cell[k];
        if (k > 0) {
          ASSERT_EQ(t.flags, 0) << "marks above layer 0 at " << c << "," << r;
        }
        ASSERT_LE(t.solid, 1);
        ASSERT_GE(t.number, -1) << c << "," << r << "," << k;
        if (t.number >= 0) {
          ASSERT_TRUE(t.sheet >= 0 && t.sheet < kSheets) << t.sheet;
          ASSERT_EQ(t.x, t.number % kPerRow) << c << "," << r << "," << k;
          ASSERT_EQ(t.y, t.number / kPerRow) << c << "," << r << "," << k;
          ASSERT_LT(t.number, kPerRow * kRows);
        }
      }
    }
  ASSERT_EQ(Access::selectedCount(e), count);
  ASSERT_EQ(Access::selectedInColumn(e), inColumn);
  ASSERT_EQ(Access::selectedInRow(e), inRow);

  for (const MapGroup& group : Access::groups(e)) {
    ASSERT_NE(group.type, 0);
    ASSERT_TRUE(group.width >= 0 && group.height >= 0 && group.width <= 2 * 256 &&
                group.height <= 2 * 256)
        << group.width << "x" << group.height;
    ASSERT_TRUE(std::abs(group.x) < 1000000 && std::abs(group.y) < 1000000);
  }
  const TileBlock& block = Access::marquee(e).block;
  if (Access::marquee(e).clipboardFull && Access::marquee(e).allLayers && !block.empty()) {
    ASSERT_EQ(block.depth(), layers) << "an all-layers clipboard with another layer count";
  }
  if (e.is_marquee_floating()) {
    ASSERT_TRUE(Access::marquee(e).clipboardFull);
  }

  ASSERT_EQ(e.undoCount(), undoModel.size());
  ASSERT_EQ(e.redoCount(), redoModel.size());
  ASSERT_LE(e.undoCount(), kSteps);
  ASSERT_LE(e.redoCount(), kSteps);
}

void LongSessionTest::randomStep(std::string& description) {
  T_Leveleditor& e = ed();
  std::ostringstream d;
  kind = Kind::Edit;
  const int choice = pick(100);
  if (choice < 40) {
    // A pointer edit with the current tool or a new one.
    static const int kToolKeys[] = {ALLEGRO_KEY_P, ALLEGRO_KEY_C, ALLEGRO_KEY_S,
                                    ALLEGRO_KEY_M, ALLEGRO_KEY_K, ALLEGRO_KEY_V,
                                    ALLEGRO_KEY_F, ALLEGRO_KEY_Q, ALLEGRO_KEY_W};
    if (pick(2) == 0) {
      const int toolKey = kToolKeys[pick(9)];
      key(toolKey, {});
      if (toolKey == ALLEGRO_KEY_V) e.setMoverDestLayer(range(-1, e.getNumLayers()));
    }
    const int button = pick(5) == 0 ? 2 : 1;
    int c = randomColumn(), r = randomRow();
    d << "stroke tool " << e.getToolNum() << " button " << button << " ";
    d << holdRandomModifiers(4) << " from " << c << "," << r;
    e.mouseMove(px(c), px(r), 0, 0);
    e.mouseDown(px(c), px(r), 0, 0, button);
    for (int m = range(0, 4); m > 0; m--) {
      if (pick(3)) c = randomColumn(), r = randomRow();
      d << " to " << c << "," << r;
      e.mouseMove(px(c), px(r), 0, 0);
    }
    e.mouseUp(px(c), px(r), 0, 0, button);
    vela::clearKeyState();
  } else if (choice < 75) {
    // A key with the pointer over a cell (or off the map now and then).
    struct KeyRow {
      int code;
      std::vector<int> modifiers;
      const char* name;
    };
    const bool canGrow = e.getWidth() < kMaxSide && e.getHeight() < kMaxSide;
    const bool canAddLayer = e.getNumLayers() < kMaxLayers;
    static const int L = ALLEGRO_KEY_LCTRL, S = ALLEGRO_KEY_LSHIFT, A = ALLEGRO_KEY_ALT;
    const std::vector<KeyRow> rows = {
        {ALLEGRO_KEY_A, {L}, "select all"},
        {ALLEGRO_KEY_I, {L, S}, "invert selection"},
        {ALLEGRO_KEY_D, {L}, "anchor"},
        {ALLEGRO_KEY_C, {L}, "copy"},
        {ALLEGRO_KEY_C, {L, S}, "copy all layers"},
        {ALLEGRO_KEY_X, {L}, "cut"},
        {ALLEGRO_KEY_X, {L, S}, "cut all layers"},
        {ALLEGRO_KEY_V, {L}, "paste"},
        {ALLEGRO_KEY_V, {L}, "paste"},
        {ALLEGRO_KEY_DELETE, {}, "delete"},
        {ALLEGRO_KEY_DELETE, {S}, "delete all layers"},
        {ALLEGRO_KEY_Y, {A}, "delete row"},
        {ALLEGRO_KEY_X, {A}, "delete column"},
        {ALLEGRO_KEY_L, {A}, "delete layer"},
        {ALLEGRO_KEY_T, {}, "toggle layer"},
        {ALLEGRO_KEY_R, {}, "record"},
        {ALLEGRO_KEY_G, {}, "group"},
        {ALLEGRO_KEY_G, {A}, "ungroup"},
        {ALLEGRO_KEY_Z, {L}, "undo"},
        {ALLEGRO_KEY_Y, {L}, "redo"},
        {canGrow ? ALLEGRO_KEY_UP : ALLEGRO_KEY_Y, {canGrow ? L : A}, "insert row / delete row"},
        {canGrow ? ALLEGRO_KEY_DOWN : ALLEGRO_KEY_X, {canGrow ? L : A}, "insert row after"},
        {canGrow ? ALLEGRO_KEY_LEFT : ALLEGRO_KEY_X, {canGrow ? L : A}, "insert column"},
        {canGrow ? ALLEGRO_KEY_RIGHT : ALLEGRO_KEY_Y, {canGrow ? L : A}, "insert column after"},
        {canAddLayer ? ALLEGRO_KEY_UP : ALLEGRO_KEY_L, {A}, "insert layer / delete layer"},
        {canAddLayer ? ALLEGRO_KEY_DOWN : ALLEGRO_KEY_L, {A}, "insert layer after"},
    };
    const KeyRow& row = rows[pick(static_cast<int>(rows.size()))];
    const int c = randomColumn(), r = randomRow();
    if (pick(15) == 0)
      e.mouseMove(-1, -1, 0, 0);
    else
      e.mouseMove(px(c), px(r), 0, 0);
    if (row.code == ALLEGRO_KEY_G) e.set_group_type(pick(4) == 0 ? 0 : range(1, 15));
    if (row.code == ALLEGRO_KEY_R) macroRecording = !macroRecording;
    const bool onMap = c < e.getWidth() && r < e.getHeight();
    if (row.code == ALLEGRO_KEY_Z) kind = Kind::Undo;
    if (row.code == ALLEGRO_KEY_X && row.modifiers[0] == L) kind = Kind::Cut;
    if (row.code == ALLEGRO_KEY_Y && row.modifiers[0] == L) kind = Kind::Redo;
    if (row.code == ALLEGRO_KEY_Y && row.modifiers[0] == A && onMap) kind = Kind::DeleteRow;
    d << row.name << " at " << c << "," << r;
    key(row.code, row.modifiers);
  } else if (choice < 85) {
    // The tile selector and the sheet chooser, as the shell hands them over.
    const int x = range(0, kPerRow - 1), y = range(0, kRows - 1);
    const int w = pick(3) == 0 ? range(1, 3) : 1, h = pick(3) == 0 ? range(1, 2) : 1;
    selector.setSelected(x, y, w, h);
    e.setTile(x + y * kPerRow);
    e.setSheet(pick(10) == 0 ? -1 : range(0, kSheets - 1));
    d << "tile " << x << "," << y << " " << w << "x" << h;
  } else if (choice < 92) {
    const int layer = range(-1, e.getNumLayers());
    e.setLayer(layer);
    d << "layer " << layer;
  } else if (choice < 96) {
    kind = Kind::Undo;
    d << "undo";
    e.doUndo();
  } else {
    kind = Kind::Redo;
    d << "redo";
    e.doRedo();
  }
  description = d.str();
}

void LongSessionTest::runSession(unsigned seed, int steps) {
  rng.seed(seed);
  undoModel.clear();
  redoModel.clear();
  vela::clearKeyState();
  editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, &selector);
  randomMap();
  ASSERT_NO_FATAL_FAILURE(checkInvariants());

  std::string description;
  State before = capture();
  for (int step = 1; step <= steps; step++) {
    const size_t taken = ed().snapshotsTaken();
    randomStep(description);
    SCOPED_TRACE("step " + std::to_string(step) + ": " + description);
    const size_t made = ed().snapshotsTaken() - taken;
    State after = capture();
    if (kind == Kind::Undo || kind == Kind::Redo) {
      ASSERT_EQ(made, 0u);
      std::deque<State>& from = kind == Kind::Undo ? undoModel : redoModel;
      std::deque<State>& to = kind == Kind::Undo ? redoModel : undoModel;
      if (from.empty()) {
        ASSERT_TRUE(after == before) << difference(after, before);
      } else {
        ASSERT_TRUE(after == from.back()) << difference(after, from.back());
        from.pop_back();
        modelPush(to, before);
      }
    } else if (made > 0) {
      ASSERT_LE(made, 2u);
      const auto& stack = Access::undoStack(ed());
      ASSERT_GE(stack.size(), made);
      // The first step of an action is the state it started from, but for two actions that
      // change something first: a cut copies the block before its delete takes the step,
      // and deleting a row clears the row's marks.
      const State first = fromSnapshot(stack[stack.size() - made]);
      State expected = before;
      if (kind == Kind::Cut) {
        expected.edit.marquee.clipboardFull = first.edit.marquee.clipboardFull;
        expected.edit.marquee.allLayers = first.edit.marquee.allLayers;
        expected.edit.marquee.block = first.edit.marquee.block;
      }
      if (kind != Kind::DeleteRow) {
        ASSERT_TRUE(first == expected) << difference(first, expected);
      }
      for (size_t i = stack.size() - made; i < stack.size(); i++)
        modelPush(undoModel, fromSnapshot(stack[i]));
      redoModel.clear();
    }
    ASSERT_NO_FATAL_FAILURE(checkInvariants());
    if (step % 256 == 0) ui.clearCalls();
    before = std::move(after);
  }

  // Edits until 32 steps can be undone (undo and redo steps above may have used some up).
  for (int extra = 0; undoModel.size() < kSteps && extra < 4000; extra++) {
    const size_t taken = ed().snapshotsTaken();
    chooseTool(TOOL_PENCIL);
    selector.setSelected(1, 1, 1, 1);
    ed().setTile(1 + kPerRow);
    ed().setSheet(0);
    const int c = range(0, ed().getWidth() - 1), r = range(0, ed().getHeight() - 1);
    ed().mouseDown(px(c), px(r), 0, 0, 1);
    ed().mouseUp(px(c), px(r), 0, 0, 1);
    ASSERT_EQ(ed().snapshotsTaken(), taken + 1);
    modelPush(undoModel, fromSnapshot(Access::undoStack(ed()).back()));
    redoModel.clear();
  }
  ASSERT_EQ(undoModel.size(), kSteps);

  // The last 32 steps back and forth.
  std::vector<State> onTheWay;
  for (size_t i = 0; i < kSteps; i++) {
    SCOPED_TRACE("undo " + std::to_string(i + 1) + " of 32");
    onTheWay.push_back(capture());
    ed().doUndo();
    State now = capture();
    ASSERT_TRUE(now == undoModel.back()) << difference(now, undoModel.back());
    undoModel.pop_back();
    modelPush(redoModel, onTheWay.back());
    ASSERT_NO_FATAL_FAILURE(checkInvariants());
  }
  EXPECT_EQ(ed().undoCount(), 0u);
  for (size_t i = 0; i < kSteps; i++) {
    SCOPED_TRACE("redo " + std::to_string(i + 1) + " of 32");
    ed().doRedo();
    State now = capture();
    const State& want = onTheWay[kSteps - 1 - i];
    ASSERT_TRUE(now == want) << difference(now, want);
    modelPush(undoModel, redoModel.back());
    redoModel.pop_back();
    ASSERT_NO_FATAL_FAILURE(checkInvariants());
  }
  EXPECT_EQ(ed().redoCount(), 0u);
  EXPECT_EQ(ed().undoCount(), kSteps);
}

TEST_F(LongSessionTest, RandomEditsKeepTheModelAndTheHistoryExact) {
  const int steps = envNumber("TILVANE_SESSION_STEPS", 4000);
  std::vector<unsigned> seeds = {1, 2, 3};
  if (const char* given = std::getenv("TILVANE_SESSION_SEED"); given && *given)
    seeds = {static_cast<unsigned>(std::strtoul(given, nullptr, 10))};
  for (unsigned seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runSession(seed, steps);
    if (HasFatalFailure()) {
      std::fprintf(stderr, "long session failed: reproduce with TILVANE_SESSION_SEED=%u\n", seed);
      return;
    }
  }
}

// The same on chunks of 16 records, so that a map lies in many of them: every tool, key and
// layer, row or column edit must leave the chunks that the history shares with the map as
// they were, or an undo would differ from the state recorded here.
TEST_F(LongSessionTest, RandomEditsOnSmallChunksKeepTheHistoryExact) {
  const int steps = envNumber("TILVANE_SESSION_STEPS", 4000);
  TileGrid::setChunkRecordsForTests(16);
  for (unsigned seed : {4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runSession(seed, steps);
    editor.reset();
    if (HasFatalFailure()) {
      std::fprintf(stderr, "long session failed: reproduce with 16-record chunks, seed %u\n",
                   seed);
      break;
    }
  }
  TileGrid::setChunkRecordsForTests(4096);
}

}  // namespace
