// The undo and redo history: snapshots of the whole editable state, at most 32 each way.
//
// A snapshot is a copy of the state taken before an edit, except that the map and the other
// large grids (the clipboard block, the selection's copy of the map) are not copied: the
// snapshot holds stored copies of them (TileGrid::store), which share the records, in chunks,
// with the live grids and with the snapshots taken before. A chunk is copied only when the map
// is about to write into it, so a step costs what its edit wrote, not the map. Undo stores the
// live state as the redo step and puts the undo step back, copying only the chunks that
// differ; redo does the mirror image.
//
// The history also stays within a memory budget, so that a map too large for its steps
// cannot exhaust the machine (which would end the program and lose the map). A snapshot is
// counted with every chunk it holds, and a chunk that several hold once; a chunk still
// shared with the map counts as much as a copied one, so the count does not change when the
// map is written. After a push, room is made for the new step: the oldest undo steps go,
// then the oldest redo steps; a state larger than the whole budget is not taken and the
// history is left empty. The oldest undo step goes before any redo step because it is the
// furthest from the map as it is, while redo steps exist only just after the user stepped
// back and are the next ones wanted. Undo and redo exchange states of different sizes (a
// layer inserted, say), so they trim the same way afterwards.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"
#include "widgets/combobox.h"

namespace {

constexpr size_t kMaxSteps = 32;

size_t budgetBytes = 0;
bool budgetSet = false;

template <typename T>
size_t heldBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}
size_t heldBytes(const std::vector<bool>& v) { return v.capacity() / 8; }

// The bytes a step holds for itself alone: the snapshot and its lists.
size_t ownBytes(const T_Leveleditor::Snapshot& s) {
  const EditState& state = s.state;
  return sizeof s + heldBytes(state.groups) + heldBytes(state.layerVisible) +
         heldBytes(state.selectedInColumn) + heldBytes(state.selectedInRow) +
         heldBytes(s.drawSolids);
}

// Sets the large parts of a state aside for as long as it lives, so that the rest of the
// state can be copied or moved without them.
class LargePartsAside {
 public:
  explicit LargePartsAside(EditState& state)
      : state_(state),
        tiles_(std::move(state.tiles)),
        snapshot_(std::move(state.marquee.snapshot)),
        block_(std::move(state.marquee.block)) {}
  ~LargePartsAside() {
    state_.tiles = std::move(tiles_);
    state_.marquee.snapshot = std::move(snapshot_);
    state_.marquee.block = std::move(block_);
  }
  LargePartsAside(const LargePartsAside&) = delete;
  LargePartsAside& operator=(const LargePartsAside&) = delete;

 private:
  EditState& state_;
  TileGrid tiles_;
  TileGrid snapshot_;
  TileBlock block_;
};

}  // namespace

size_t history_budget_bytes() {
  if (!budgetSet) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    budgetBytes = pages > 0 && pageSize > 0
                      ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 4
                      : SIZE_MAX;
    budgetSet = true;
  }
  return budgetBytes;
}

void set_history_budget_bytes(size_t bytes) {
  budgetBytes = bytes;
  budgetSet = true;
}

size_t T_Leveleditor::state_bytes() const {
  auto records = [](const TileGrid& g) { return g.records().size() * sizeof(MapTile); };
  return sizeof(Snapshot) + records(tiles) + groups.size() * sizeof(Group) +
         records(marquee.block.grid()) + marquee.block.presence().size() +
         records(marquee.snapshot) + (draw_solids.size() + layerVisible.size()) / 8 + 2 +
         (selectedInColumn.size() + selectedInRow.size()) * sizeof(int32_t);
}

void T_Leveleditor::count_in(Snapshot& s) {
  if (s.counted) return;
  historyHeld += ownBytes(s) + s.state.tiles.joinSet() + s.state.marquee.snapshot.joinSet() +
                 s.state.marquee.block.joinSet();
  s.counted = true;
}

void T_Leveleditor::count_out(Snapshot& s) {
  if (!s.counted) return;
  historyHeld -= ownBytes(s) + s.state.tiles.leaveSet() + s.state.marquee.snapshot.leaveSet() +
                 s.state.marquee.block.leaveSet();
  s.counted = false;
}

void T_Leveleditor::push_step(std::deque<Snapshot>& stack, Snapshot&& s) {
  stack.push_back(std::move(s));
  count_in(stack.back());
  if (stack.size() > kMaxSteps) {
    count_out(stack.front());
    stack.pop_front();
  }
}

void T_Leveleditor::drop_all_steps(std::deque<Snapshot>& stack) {
  for (Snapshot& s : stack) count_out(s);
  stack.clear();
}

bool T_Leveleditor::trim_history(size_t limit, const Snapshot* keep) {
  bool dropped = false;
  while (historyBytes() > limit) {
    std::deque<Snapshot>* stack = !undoStack.empty() && &undoStack.front() != keep ? &undoStack
                                  : !redoStack.empty() && &redoStack.front() != keep
                                      ? &redoStack
                                      : nullptr;
    if (!stack) break;
    count_out(stack->front());
    stack->pop_front();
    dropped = true;
  }
  return dropped;
}

void T_Leveleditor::sync_history_menu_items() {
  if (undoStack.empty())
    disable_undo_menu_item();
  else
    enable_undo_menu_item();
  if (redoStack.empty())
    disable_redo_menu_item();
  else
    enable_redo_menu_item();
}

bool T_Leveleditor::push_snapshot(std::deque<Snapshot>& stack) {
  const size_t budget = history_budget_bytes();
  if (state_bytes() > budget) {
    drop_all_steps(undoStack);
    drop_all_steps(redoStack);
    return false;
  }
  Snapshot s;
  take_snapshot(s);
  push_step(stack, std::move(s));
  trim_history(budget, &stack.back());
  if (historyBytes() > budget) {
    count_out(stack.back());
    stack.pop_back();
    return false;
  }
  snapshotCount++;
  return true;
}

EditState T_Leveleditor::storedState() {
  EditState& live = edit_state();
  EditState stored;
  {
    const LargePartsAside large(live);
    stored = live;
  }
  stored.tiles = live.tiles.store();
  stored.marquee.snapshot = live.marquee.snapshot.store();
  stored.marquee.block = live.marquee.block.store();
  return stored;
}

EditState plainState(const EditState& state) {
  // Copying a stored copy only shares its chunks again, under atomic counts.
  EditState plain = state;
  plain.tiles = state.tiles.plainCopy();
  plain.marquee.snapshot = state.marquee.snapshot.plainCopy();
  plain.marquee.block = state.marquee.block.plainCopy();
  return plain;
}

void T_Leveleditor::take_snapshot(Snapshot& s) {
  s.state = storedState();
  s.drawSolids = draw_solids;
}

void T_Leveleditor::restore_snapshot(Snapshot& s) {
  EditState& live = edit_state();
  {
    const LargePartsAside stored(s.state);
    const LargePartsAside large(live);
    live = std::move(s.state);
  }
  live.tiles.restore(s.state.tiles);
  live.marquee.snapshot.restore(s.state.marquee.snapshot);
  live.marquee.block.restore(s.state.marquee.block);
  draw_solids = std::move(s.drawSolids);
}

void T_Leveleditor::after_restore() {
  numLayers = tiles.layers();
  if (layerCombo) {
    layerCombo->setNumItems(numLayers);
    layerCombo->setSelected(currentLayer);
  }
  if (marquee.clipboardFull)
    enable_paste_menu_item();
  else
    disable_paste_menu_item();
  if (selectedCount > 0)
    enable_selection_menu_items();
  else
    disable_selection_menu_items();
  if (static_cast<int64_t>(selectedCount) == static_cast<int64_t>(getWidth()) * getHeight())
    disable_select_all_menu_item();
  else
    enable_select_all_menu_item();
  sync_layer_menu_items();
}

void T_Leveleditor::push_undo(bool clearRedo) {
  if (clearRedo) empty_redoes();
  if (!undoWarningShown && state_bytes() > history_budget_bytes()) {
    // The edit goes on; the user must know that it cannot be taken back. Once per map.
    undoWarningShown = true;
    const size_t megabytes = history_budget_bytes() >> 20;
    native::ui().messageBox(
        display, "Undo", "This edit cannot be undone.",
        "One undo step of this map needs more memory than undo may use (" +
            std::to_string(megabytes) +
            " MB), so edits of this map cannot be undone. Save your work often.",
        nullptr, 0);
    vela::clearKeyState();
  }
  const size_t redoBefore = redoStack.size();
  if (!push_snapshot(undoStack) || redoStack.size() != redoBefore) {
    sync_history_menu_items();
    return;
  }
  enable_undo_menu_item();
}

void T_Leveleditor::push_redo() {
  const size_t undoBefore = undoStack.size();
  if (!push_snapshot(redoStack) || undoStack.size() != undoBefore) {
    sync_history_menu_items();
    return;
  }
  enable_redo_menu_item();
}

void T_Leveleditor::doUndo() {
  if (undoStack.empty()) return;
  Snapshot redo;
  take_snapshot(redo);
  Snapshot restored = std::move(undoStack.back());
  count_out(restored);
  undoStack.pop_back();
  push_step(redoStack, std::move(redo));
  restore_snapshot(restored);
  after_restore();
  enable_redo_menu_item();
  if (undoStack.empty()) disable_undo_menu_item();
  if (trim_history(history_budget_bytes(), nullptr)) sync_history_menu_items();
}

void T_Leveleditor::doRedo() {
  if (redoStack.empty()) return;
  Snapshot undo;
  take_snapshot(undo);
  Snapshot restored = std::move(redoStack.back());
  count_out(restored);
  redoStack.pop_back();
  push_step(undoStack, std::move(undo));
  restore_snapshot(restored);
  after_restore();
  enable_undo_menu_item();
  if (redoStack.empty()) disable_redo_menu_item();
  if (trim_history(history_budget_bytes(), nullptr)) sync_history_menu_items();
}

void T_Leveleditor::mark_history_unsaved() {
  for (Snapshot& s : undoStack) s.state.changed = true;
  for (Snapshot& s : redoStack) s.state.changed = true;
}

void T_Leveleditor::rewrite_tiles(const std::function<void(MapTile*, size_t)>& rewrite) {
  std::vector<TileGrid*> grids{&tiles, &marquee.snapshot, &marquee.block.entryGrid()};
  for (auto* stack : {&undoStack, &redoStack})
    for (Snapshot& s : *stack) {
      grids.push_back(&s.state.tiles);
      grids.push_back(&s.state.marquee.snapshot);
      grids.push_back(&s.state.marquee.block.entryGrid());
    }
  TileGrid::rewriteEverywhere(grids, rewrite);
}

void T_Leveleditor::empty_undoes() {
  disable_undo_menu_item();
  drop_all_steps(undoStack);
}

void T_Leveleditor::empty_redoes() {
  disable_redo_menu_item();
  drop_all_steps(redoStack);
}

void T_Leveleditor::clear_undoes_redoes() {
  empty_undoes();
  empty_redoes();
}
