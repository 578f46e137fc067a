#pragma once

// Set-up and shutdown of the GUI library for the editor and debug windows.
namespace EditorGui
{
// Creates the GUI context with the display size (in DIPs) and the frame
// time; the fourth value goes to the GUI library's mouse double-click time.
void InitImGui(int width, int height, float frameTime, float fourth);
// Destroys the GUI context; nothing when none exists.
void Shutdown();
}
