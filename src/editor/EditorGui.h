#pragma once
#include "input/GuiInternals.h"

#include <string>

class NameFault;

// Set-up and shutdown of the GUI library for the editor, the frame it starts,
// and the text and float fields of the editor panels.
namespace EditorGui
{
// Creates the GUI context, its memory taken from the program's allocator,
// with the display size (in DIPs) and the frame time, and reads the window
// layout from its file ("imgui.ini") in the application-data folder.  The
// GUI library writes no file itself: the layout is written by the editor,
// whole or not at all (a temporary file renamed over the old one), a few
// seconds after a change and at shutdown.  A layout file that is there but
// cannot be read is reported and never written over.  The pixel-centre
// offset of the older GUI has no setting any more and is not used.  Its
// text fields copy to and paste from the desktop's clipboard.
void InitImGui(int width, int height, float frameTime, float pixelCenterOffset);
// The layout file's path (empty before InitImGui).
std::string LayoutPath();
// Writes the layout file now, as Shutdown would: the game's shutdown does
// so while its log still takes entries, so that a layout that cannot be
// written is reported there.  Nothing without a context.
void WriteLayout();
// Writes the layout file (unless WriteLayout wrote it after the last frame)
// and destroys the GUI context; nothing when none exists.
void Shutdown();

// Starts a GUI frame of `dt` seconds.  A frame that was started but never
// rendered is ended first, so frames never nest.  Whenever the display's
// size has changed (full screen entered or left), the windows follow it:
// each at its first place for the old size (where `firstPlace` gives one)
// goes to its first place for the new size, any other keeps its place and
// size in proportion.  In the first frame and after every such change,
// every window whose title bar lies outside the display is brought back
// into view (to its first place where `firstPlace` gives one), and the
// layout is saved from then on as it is shown.  False without a context.
bool NewFrame(float dt, const GuiInternals::FirstPlace& firstPlace = nullptr);

// A float field without step buttons; true when the value changed.
bool InputFloat(const std::string& label, float* value);
// A one-line text field over the string, of any length; the string changes
// only when the user edits it.  True when it changed.  A paste it does not
// take is said under it (Meta::Widgets::EditString).
bool InputText(const std::string& label, std::string& text);
// The field of a name (as InputText): a paste longer than a name may be
// (Util::kLongestName bytes) or one that the field has no stand-ins for
// is not taken, and `fault` says why where the window says a refused name.
bool InputName(const std::string& label, std::string& name, NameFault& fault);

// Begins a question window of the title with its message (shown as it is,
// wrapped): it first opens in the middle of the display and then where the
// user last left it, always open (not collapsed), sized to its message and
// buttons and kept inside the display, and in front of every other window
// in every frame it is drawn (a click on another window does not bring that
// one over it); with toFront it also takes the focus.  The window's close
// box clears `open`.  The caller
// draws the answers' buttons and ends the window with ImGui::End.
void BeginQuestion(const char* title, bool* open, bool toFront, const std::string& message);
}
