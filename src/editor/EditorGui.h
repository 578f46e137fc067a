#pragma once
#include <string>

// Set-up and shutdown of the GUI library for the editor, the frame it starts,
// and the text and float fields of the editor panels.
namespace EditorGui
{
// Creates the GUI context with the display size (in DIPs) and the frame time,
// and keeps its layout file ("imgui.ini") in the application-data folder.
// The pixel-centre offset of the older GUI has no setting any more and is
// not used.
void InitImGui(int width, int height, float frameTime, float pixelCenterOffset);
// Destroys the GUI context (which writes the layout file); nothing when none
// exists.
void Shutdown();

// Starts a GUI frame of `dt` seconds.  A frame that was started but never
// rendered is ended first, so frames never nest.  False without a context.
bool NewFrame(float dt);

// A float field without step buttons; true when the value changed.
bool InputFloat(const std::string& label, float* value);
// A one-line text field over the string, of any length; the string changes
// only when the user edits it.  True when it changed.
bool InputText(const std::string& label, std::string& text);

// Begins a question window of the title with its message (shown as it is,
// wrapped): it first opens in the middle of the display and then where the
// user last left it, always open (not collapsed), sized to its message and
// buttons and kept inside the display; with toFront it comes in front of
// the other windows.  The window's close box clears `open`.  The caller
// draws the answers' buttons and ends the window with ImGui::End.
void BeginQuestion(const char* title, bool* open, bool toFront, const std::string& message);
}
