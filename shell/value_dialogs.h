#pragma once
// The open value-entry dialogs. Each is a raised panel holding a splitter with a title bar
// above the getter; all four pointers of a dialog are null while it is closed. The shell owns
// the widgets of an open dialog and deletes them when it closes.
class InputGetterDummy;
class TileSizeGetter;
class LevelSizeGetter;
class T_Splitter;
class T_Titlebar;

extern InputGetterDummy* tileSizeGetterDummy;
extern T_Splitter* tileSizeGetterSplitter;
extern TileSizeGetter* tileSizeGetterContent;
extern T_Titlebar* tileSizeGetterTitlebar;

extern InputGetterDummy* levelSizeGetterDummy;
extern T_Splitter* levelSizeGetterSplitter;
extern LevelSizeGetter* levelSizeGetterContent;
extern T_Titlebar* levelSizeGetterTitlebar;
