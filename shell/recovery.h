#pragma once
// Recovery copies: while the map has unsaved changes, a copy of it is kept in the user's data
// folder (recovery/ in Allegro's user data path), never beside the map and never over it, so
// that a crash, a kill or a power cut loses at most the last few seconds of work.
//
// Each running editor has its own copy, "<id>.tvr", named after the instance (host, process,
// start time), and holds a lock (flock) on "<id>.lock" for its whole life. A copy whose lock
// is free belongs to an editor that has ended without cleaning up: it is offered, at start-up
// and when its map is opened. A copy the user declined is moved to declined/ (one per map,
// the newest declined replacing the one before) and offered again when that map is opened,
// unless the map's file was saved after it. A copy that cannot be read goes to unreadable/,
// with one line on standard error.
//
// The copy is taken on the event loop as a stored copy of the map (its records shared in
// chunks, as an undo step shares them; no record is copied) and written on a worker thread:
// to a temporary file with checked writes and fsync, then renamed over the old copy, so that a
// copy is whole or not there.
#include <allegro5/allegro.h>

#include <string>

class T_Leveleditor;

namespace recovery {

// When copies are taken; reads only the times it is given (timing::clockSeconds()).
//   - a copy is due kPauseSeconds after the edits paused;
//   - while editing goes on without such a pause, kLongestSeconds after the first edit that
//     the last copy does not hold.
// So copies are at most about every kPauseSeconds apart, and at least every kLongestSeconds
// while the user edits.
class WriteSchedule {
 public:
  static constexpr double kPauseSeconds = 2.0;
  static constexpr double kLongestSeconds = 5.0;

  void edited(double now) {
    if (!pending_) firstEdit_ = now;
    pending_ = true;
    lastEdit_ = now;
  }
  bool due(double now) const {
    return pending_ && (now - lastEdit_ >= kPauseSeconds || now - firstEdit_ >= kLongestSeconds);
  }
  // A copy was taken (or nothing needs one any more).
  void clear() { pending_ = false; }
  bool pending() const { return pending_; }

 private:
  bool pending_ = false;
  double firstEdit_ = 0;
  double lastEdit_ = 0;
};

// Starts keeping copies of `editor`'s map in `folder` (created as needed; empty: recovery/ in
// the user data path). Takes this instance's lock; `queue` (may be null in tests) receives
// the timer that wakes the loop while a copy is due. False when the folder cannot be used;
// the editor then runs without copies.
bool start(T_Leveleditor* editor, ALLEGRO_EVENT_QUEUE* queue, const std::string& folder = {});
// The event loop's hook, called first for every event: notes input that may edit the map and
// takes a copy when one is due. True for the recovery timer's own events, which need nothing
// else (no redraw).
bool on_event(const ALLEGRO_EVENT& event);
// Takes a copy now if one is due (what on_event does for each event).
void tick();
// The copy is no longer needed (the map was saved, or the user agreed to drop its changes).
// If the map still has unsaved changes afterwards, a new copy follows as for an edit.
void discard();
// Clean exit: removes this instance's copy and lock, and stops the worker.
void finish();

// Offers the copies of editors that have ended, newest first, until one is recovered; with
// `openedMap` (the map opened from the command line) its declined copy too. Call after the
// first frame.
void offer_at_start(const std::string& openedMap);
// Offers the copies of the map at `path` just opened (one left by an ended editor, or one
// declined before).
void offer_for_opened(const std::string& path);

// For tests: waits until the worker has written or dropped every copy handed to it.
void wait_for_writer();
// The folder in use, and this instance's copy file ("" before start()).
std::string folder();
std::string own_copy_path();

}  // namespace recovery
