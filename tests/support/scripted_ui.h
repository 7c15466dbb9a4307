#pragma once
// A scripted stand-in for the native user interface: answers message boxes and file dialogs
// from queues, keeps a model of the menu items' flags and the Open Recent items, and records
// every call so that tests can assert texts word for word.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/general/native_ui.h"

struct UiCall {
  std::string kind;  // "messageBox", "fileDialog", "setMenuItemFlags", "appendMenuItem",
                     // "removeFirstMenuItem", "setMouseXY", "setSystemMouseCursor",
                     // "setMouseCursor"
  std::string title;
  std::string heading;
  std::string text;     // message text; for file dialogs the initial path
  std::string buttons;  // custom buttons; for file dialogs the patterns
  int flags = 0;        // box flags, dialog mode or menu item flags
  int id = 0;           // menu item id, or x of a warp
  int y = 0;            // y of a warp
};

class ScriptedUi : public native::Ui {
 public:
  // Installs itself as native::ui() for its lifetime.
  ScriptedUi();
  ~ScriptedUi() override;

  // Answers for the next message boxes (default 0: closed, which is not "Yes").
  void answerBoxes(std::initializer_list<int> answers);
  // Answers for the next file dialogs; an empty list is a cancel (the default).
  void answerDialogs(std::initializer_list<std::vector<std::string>> answers);

  const std::vector<UiCall>& calls() const { return calls_; }
  std::vector<UiCall> calls(const std::string& kind) const;
  std::vector<UiCall> boxes() const { return calls("messageBox"); }
  void clearCalls() { calls_.clear(); }

  // The menu model: flags per id (-1 for an id never set) and the items of each submenu.
  int flags(int id) const;
  void setFlags(int id, int flags) { flags_[id] = flags; }
  std::vector<std::pair<std::string, int>> submenuItems(int submenuId) const;

  std::vector<std::pair<int, int>> warps() const;

  // native::Ui
  int messageBox(ALLEGRO_DISPLAY*, const std::string& title, const std::string& heading,
                 const std::string& text, const char* buttons, int flags) override;
  std::vector<std::string> fileDialog(ALLEGRO_DISPLAY*, const std::string& initialPath,
                                      const std::string& title, const std::string& patterns,
                                      int mode) override;
  int getMenuItemFlags(ALLEGRO_MENU*, int id) override;
  void setMenuItemFlags(ALLEGRO_MENU*, int id, int flags) override;
  void appendMenuItem(ALLEGRO_MENU*, int submenuId, const std::string& caption, int id,
                      int flags) override;
  void removeFirstMenuItem(ALLEGRO_MENU*, int submenuId) override;
  void setMouseXY(ALLEGRO_DISPLAY*, int x, int y) override;
  void setSystemMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_SYSTEM_MOUSE_CURSOR id) override;
  void setMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_MOUSE_CURSOR*) override;

 private:
  std::vector<UiCall> calls_;
  std::deque<int> boxAnswers_;
  std::deque<std::vector<std::string>> dialogAnswers_;
  std::map<int, int> flags_;
  std::map<int, std::vector<std::pair<std::string, int>>> submenus_;
};
