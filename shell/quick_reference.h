#pragma once
// The quick reference: a floating panel listing the keys.
#include "vela/widget.h"

class T_Frame;
class T_Titlebar;
class T_Splitter;
class T_Label;

// The open panel's widgets; all null while it is closed.
extern T_Frame* quickRefFrame;
extern T_Titlebar* quickRefTitlebar;
extern T_Splitter* quickRefSplitter;
extern T_Splitter* quickRefBottomSplitter;
extern T_Label* quickRefContent1;
extern T_Label* quickRefContent2;

// The two columns' texts.
const char* quick_reference_keys();
const char* quick_reference_descriptions();

bool quick_reference_open();
// Opens the panel unless it is open.
void add_help();
// Asks the loop to close the panel (through the shell's user event).
void request_close_quick_reference();
// Removes and deletes the panel; called when its close event arrives.
void close_quick_reference();
// Raises the open panel above the other top-level widgets.
void raise_quick_reference();
// True when the top-level widget under the point is the panel's frame.
bool pointer_on_quick_reference(int x, int y);
// Picks help_font by the display's size.
void choose_help_font();

// The shell's answer to its user event: closes the floating panel that `widget` belongs to.
void close_panel_of(vela::VelaWidget* widget);
