/*
 * Keeps one program-wide host pointer, null until set; setting again replaces it.
 */
#include "editor/editor_host.h"

namespace {
T_EditorHost* installedHost = nullptr;
}  // namespace

void setEditorHost(T_EditorHost* host) { installedHost = host; }
T_EditorHost* editorHost() { return installedHost; }
