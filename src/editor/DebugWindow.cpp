#include "editor/DebugWindow.h"

DebugWindow::DebugWindow() : EditorWindow("Debug Info") {}

void DebugWindow::Draw() {}
