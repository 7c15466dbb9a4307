// Editing operations that are not built yet. Each definition moves to the file named in
// leveleditor.h when its feature is written; until then they leave the map untouched.
#include "editor/leveleditor.h"

