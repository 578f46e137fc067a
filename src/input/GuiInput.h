#pragma once
#include <cstdint>

// What the window and the input write into the GUI library's input fields.
// Every call does nothing while no GUI context exists.
namespace GuiInput
{
void SetKeyDown(int key, bool down);
void SetModifiers(bool ctrl, bool shift);
bool WantsMouse();
// Whether the GUI takes a mouse button pressed now with the pointer at
// (x, y): a drag that began in it goes on, a popup of it is open, or the
// pointer is over one of its windows as they were last drawn.  Unlike
// WantsMouse, which the GUI's frame sets once for the pointer where it was
// then, this holds for the pointer where the press happens.
bool WantsMouseAt(float x, float y);
// The cursor is over a GUI window.
bool IsHoveringAnyWindow();
// How far, in pixels, the pointer goes from a press before the GUI takes
// the held button for a drag (the library's default without a context).
float DragThreshold();
// A GUI text field has the keyboard.
bool WantsKeyboard();
void SetMousePosition(float x, float y);
// Button 0 left, 1 right, 2 middle.
void SetMouseButton(int button, bool down);
void SetMouseWheel(float wheel);
// One UTF-16 unit of typed text.
void AddCharacter(std::uint16_t unit);
void SetDisplaySize(float width, float height);
// The GUI's navigation and editing keys as virtual-key codes.
void SetKeyMap();
// The GUI's copy and paste (Ctrl+C, Ctrl+X, Ctrl+V in a text field) use the
// desktop's clipboard, so that text moves between the game and other
// programs; without this the GUI keeps a clipboard of its own.
void UseDesktopClipboard();
}
