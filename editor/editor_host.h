#pragma once
// What the level editor asks of the program around it: the key table, the recent-files list
// and the tile sheets are the shell's, which implements this. Without a host the editor does
// without them (and its keys do nothing).
#include <string>

class T_Leveleditor;

class T_EditorHost {
 public:
  // A key pressed in `editor` (its keyDown): the program's key table says what it does, with
  // the modifier keys held now.
  virtual void editorKey(T_Leveleditor& editor, int keyCode) = 0;
  // A map file was read from or written to `path`.
  virtual void mapFileUsed(const std::string& path) = 0;
  // A map format brought another tile size (General::tileSize): the loaded sheets are to be
  // cut again at it. The editor works out its tile numbers again itself afterwards.
  virtual void tileSizeChanged() = 0;

 protected:
  virtual ~T_EditorHost() = default;
};

// The host of every editor (not owned); null for none.
void setEditorHost(T_EditorHost* host);
T_EditorHost* editorHost();
