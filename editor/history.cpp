// The undo and redo history: whole snapshots of the editable state, at most 32 each way.
//
// A snapshot is a plain copy of the state, taken before an edit. Undo and redo never copy:
// the snapshot being put back is exchanged with the live state, which leaves it holding
// exactly the state that has to go onto the other stack, and the object itself moves there.
// Only pushes copy, and they copy into storage that is already allocated and touched
// whenever the history has some to give: the entry a full stack drops, or a spare left by
// emptying a stack. New storage is made only while the stacks are still filling up, so the
// history never holds more than 64 snapshots' worth of grids.
//
// The history also stays within a memory budget, so that a map too large for 64 copies
// cannot exhaust the machine (which would end the program and lose the map). Before a push
// copies, room is made for the copy: first the spare snapshots go (they hold no step), then
// the oldest undo steps, then the oldest redo steps; a snapshot larger than the whole budget
// is not taken and the history is left empty. The oldest undo step goes before any redo step
// because it is the furthest from the map as it is, while redo steps exist only just after
// the user stepped back and are the next ones wanted. Undo and redo exchange states of
// different sizes (a layer inserted, say), so they trim the same way afterwards.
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
size_t heldBytes(const TileGrid& g) { return heldBytes(g.records()); }

size_t heldBytes(const EditState& s) {
  const EditState::Marquee& m = s.marquee;
  return heldBytes(s.tiles) + heldBytes(s.groups) + heldBytes(m.block.grid()) +
         heldBytes(m.block.presence()) + heldBytes(m.snapshot) + heldBytes(s.layerVisible) +
         heldBytes(s.selectedInColumn) + heldBytes(s.selectedInRow);
}

size_t snapshotBytes(const T_Leveleditor::Snapshot& s) {
  return sizeof s + heldBytes(s.state) + heldBytes(s.drawSolids);
}

void recycle(std::deque<T_Leveleditor::Snapshot>& stack,
             std::vector<T_Leveleditor::Snapshot>& spares) {
  for (T_Leveleditor::Snapshot& s : stack) spares.push_back(std::move(s));
  stack.clear();
}

// Puts a whole snapshot object on top of `stack`; an entry pushed off by the limit keeps its
// storage as a spare.
void push_moved(std::deque<T_Leveleditor::Snapshot>& stack,
                std::vector<T_Leveleditor::Snapshot>& spares, T_Leveleditor::Snapshot&& s) {
  stack.push_back(std::move(s));
  if (stack.size() > kMaxSteps) {
    spares.push_back(std::move(stack.front()));
    stack.pop_front();
  }
}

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

size_t T_Leveleditor::historyBytes() const {
  size_t total = 0;
  for (const Snapshot& s : undoStack) total += snapshotBytes(s);
  for (const Snapshot& s : redoStack) total += snapshotBytes(s);
  for (const Snapshot& s : spareSnapshots) total += snapshotBytes(s);
  return total;
}

size_t T_Leveleditor::state_bytes() const {
  auto records = [](const TileGrid& g) { return g.records().size() * sizeof(MapTile); };
  return sizeof(Snapshot) + records(tiles) + groups.size() * sizeof(Group) +
         records(marquee.block.grid()) + marquee.block.presence().size() +
         records(marquee.snapshot) + (draw_solids.size() + layerVisible.size()) / 8 + 2 +
         (selectedInColumn.size() + selectedInRow.size()) * sizeof(int32_t);
}

bool T_Leveleditor::trim_history(size_t limit, const Snapshot* keep) {
  bool dropped = false;
  while (historyBytes() > limit) {
    if (!spareSnapshots.empty()) {
      spareSnapshots.pop_back();
    } else if (!undoStack.empty() && &undoStack.front() != keep) {
      undoStack.pop_front();
    } else if (!redoStack.empty() && &redoStack.front() != keep) {
      redoStack.pop_front();
    } else {
      break;
    }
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
  const size_t needed = state_bytes();
  if (needed > budget) {
    undoStack.clear();
    redoStack.clear();
    spareSnapshots.clear();
    return false;
  }
  // The storage the new snapshot reuses counts once, at the larger of its size and the copy's.
  auto projected = [&] {
    const Snapshot* reused = stack.size() >= kMaxSteps ? &stack.front()
                             : !spareSnapshots.empty() ? &spareSnapshots.back()
                                                       : nullptr;
    const size_t total = historyBytes();
    if (!reused) return total + needed;
    const size_t bytes = snapshotBytes(*reused);
    return total - bytes + std::max(bytes, needed);
  };
  while (projected() > budget) {
    // Dropping the entry that would be reused makes room as well as any other.
    if (!spareSnapshots.empty())
      spareSnapshots.pop_back();
    else if (!undoStack.empty())
      undoStack.pop_front();
    else if (!redoStack.empty())
      redoStack.pop_front();
    else
      break;
  }
  Snapshot& entry = newest_entry(stack);
  take_snapshot(entry);
  // Reused storage can hold more than the copy needed; the older steps make up for it.
  trim_history(budget, &entry);
  if (historyBytes() > budget) {
    stack.pop_back();
    return false;
  }
  snapshotCount++;
  return true;
}

T_Leveleditor::Snapshot& T_Leveleditor::newest_entry(std::deque<Snapshot>& stack) {
  if (stack.size() >= kMaxSteps) {
    // The oldest entry falls off the limit; its storage takes the new snapshot.
    Snapshot oldest = std::move(stack.front());
    stack.pop_front();
    stack.push_back(std::move(oldest));
  } else if (!spareSnapshots.empty()) {
    stack.push_back(std::move(spareSnapshots.back()));
    spareSnapshots.pop_back();
  } else {
    stack.emplace_back();
  }
  return stack.back();
}

void T_Leveleditor::take_snapshot(Snapshot& s) const {
  // Copy assignment keeps the storage the snapshot already holds where it is large enough.
  s.state = edit_state();
  s.drawSolids = draw_solids;
}

void T_Leveleditor::exchange_snapshot(Snapshot& s) {
  using std::swap;
  swap(edit_state(), s.state);
  swap(draw_solids, s.drawSolids);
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
  Snapshot restored = std::move(undoStack.back());
  undoStack.pop_back();
  exchange_snapshot(restored);
  // `restored` now holds the state from before the undo: it is the redo step.
  push_moved(redoStack, spareSnapshots, std::move(restored));
  after_restore();
  enable_redo_menu_item();
  if (undoStack.empty()) disable_undo_menu_item();
  if (trim_history(history_budget_bytes(), nullptr)) sync_history_menu_items();
}

void T_Leveleditor::doRedo() {
  if (redoStack.empty()) return;
  Snapshot restored = std::move(redoStack.back());
  redoStack.pop_back();
  exchange_snapshot(restored);
  push_moved(undoStack, spareSnapshots, std::move(restored));
  after_restore();
  enable_undo_menu_item();
  if (redoStack.empty()) disable_redo_menu_item();
  if (trim_history(history_budget_bytes(), nullptr)) sync_history_menu_items();
}

void T_Leveleditor::mark_history_unsaved() {
  for (Snapshot& s : undoStack) s.state.changed = true;
  for (Snapshot& s : redoStack) s.state.changed = true;
}

void T_Leveleditor::empty_undoes() {
  disable_undo_menu_item();
  recycle(undoStack, spareSnapshots);
}

void T_Leveleditor::empty_redoes() {
  disable_redo_menu_item();
  recycle(redoStack, spareSnapshots);
}

void T_Leveleditor::clear_undoes_redoes() {
  empty_undoes();
  empty_redoes();
  // A new map, a load or a resize: the old map's storage is not worth keeping.
  spareSnapshots.clear();
}
