/*
 * Stands in for the native user interface: code that goes through native::Ui reaches these
 * overrides instead of real boxes, menus and cursors. Each override that acts or asks first
 * appends a UiCall to one shared list, so the order across kinds is kept; reading menu flags is
 * not recorded. Boxes and dialogs then take the oldest queued answer, and the menu calls update a
 * small model of flags and submenu items. Tests queue answers before running the code and query
 * the calls and the model afterwards.
 */
#include "scripted_ui.h"

// The destructor sets null rather than an earlier object, so lifetimes of two instances should not
// overlap.
ScriptedUi::ScriptedUi() { native::setUi(this); }
ScriptedUi::~ScriptedUi() { native::setUi(nullptr); }

void ScriptedUi::answerBoxes(std::initializer_list<int> answers) {
  // Appends, so repeated calls extend the queue instead of replacing answers not yet used.
  boxAnswers_.insert(boxAnswers_.end(), answers);
}

void ScriptedUi::answerDialogs(std::initializer_list<std::vector<std::string>> answers) {
  dialogAnswers_.insert(dialogAnswers_.end(), answers);
}

std::vector<UiCall> ScriptedUi::calls(const std::string& kind) const {
  std::vector<UiCall> out;
  for (const UiCall& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

int ScriptedUi::flags(int id) const {
  // Uses find, since operator[] would add an entry with flags 0 and hide that the id was never
  // set.
  auto it = flags_.find(id);
  return it == flags_.end() ? -1 : it->second;
}

std::vector<std::pair<std::string, int>> ScriptedUi::submenuItems(int submenuId) const {
  auto it = submenus_.find(submenuId);
  return it == submenus_.end() ? std::vector<std::pair<std::string, int>>{} : it->second;
}

std::vector<std::pair<int, int>> ScriptedUi::warps() const {
  std::vector<std::pair<int, int>> out;
  // A warp keeps its x in the id field.
  for (const UiCall& c : calls("setMouseXY")) out.emplace_back(c.id, c.y);
  return out;
}

int ScriptedUi::messageBox(ALLEGRO_DISPLAY*, const std::string& title,
                           const std::string& heading, const std::string& text,
                           const char* buttons, int flags) {
  // A null button text is stored as an empty string, because a std::string must not be built from
  // null.
  calls_.push_back({"messageBox", title, heading, text, buttons ? buttons : "", flags});
  if (boxAnswers_.empty()) return 0;
  int answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

std::vector<std::string> ScriptedUi::fileDialog(ALLEGRO_DISPLAY*, const std::string& initialPath,
                                                const std::string& title,
                                                const std::string& patterns, int mode) {
  calls_.push_back({"fileDialog", title, "", initialPath, patterns, mode});
  if (dialogAnswers_.empty()) return {};
  std::vector<std::string> answer = dialogAnswers_.front();
  dialogAnswers_.pop_front();
  return answer;
}

int ScriptedUi::getMenuItemFlags(ALLEGRO_MENU*, int id) { return flags(id); }

void ScriptedUi::setMenuItemFlags(ALLEGRO_MENU*, int id, int flags) {
  calls_.push_back({"setMenuItemFlags", "", "", "", "", flags, id});
  flags_[id] = flags;
}

void ScriptedUi::appendMenuItem(ALLEGRO_MENU*, int submenuId, const std::string& caption, int id,
                                int flags) {
  calls_.push_back({"appendMenuItem", caption, "", "", "", flags, id});
  submenus_[submenuId].emplace_back(caption, id);
}

void ScriptedUi::removeFirstMenuItem(ALLEGRO_MENU*, int submenuId) {
  calls_.push_back({"removeFirstMenuItem", "", "", "", "", 0, submenuId});
  auto& items = submenus_[submenuId];
  // Erasing from an empty vector is undefined, so an empty submenu stays as it is; the call is
  // recorded all the same.
  if (!items.empty()) items.erase(items.begin());
}

void ScriptedUi::setMouseXY(ALLEGRO_DISPLAY*, int x, int y) {
  calls_.push_back({"setMouseXY", "", "", "", "", 0, x, y});
}

void ScriptedUi::setSystemMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_SYSTEM_MOUSE_CURSOR id) {
  calls_.push_back({"setSystemMouseCursor", "", "", "", "", 0, static_cast<int>(id)});
}

void ScriptedUi::setMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_MOUSE_CURSOR*) {
  calls_.push_back({"setMouseCursor"});
}
