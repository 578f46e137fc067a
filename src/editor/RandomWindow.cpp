#include "editor/RandomWindow.h"

RandomWindow::RandomWindow() : EditorWindow("Random") {}

void RandomWindow::Draw() {}
