#pragma once
#include "editor/EditorLayout.h"

#include <string>

namespace Meta
{
class Data;
}

// The frame every editor window shares: its GUI window (title, size on first
// use, close box), whether it is open, the open state it had before the last
// open operation, and a size that the next frame forces once.
class EditorWindow
{
public:
  // A closed window; a size of 0 x 0 lets the GUI size it.
  explicit EditorWindow(std::string title, float firstUseWidth = 0.0f, float firstUseHeight = 0.0f);
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;
  virtual ~EditorWindow();

  // The window's contents, between its Begin and End (also when collapsed).
  virtual void Draw() = 0;
  // Runs when an open operation is about to open the closed window.
  virtual void OnOpen() {}
  // Runs when the open window has closed, whatever closed it (an operation,
  // its close box, Hide).
  virtual void OnClose() {}
  virtual const Meta::Data* GetType() const;

  // Draws the open window for this frame (nothing while it is closed).
  void DrawFrame();

  // Opens a closed window (after its OnOpen) or closes an open one; the
  // state it had is remembered.
  void Toggle();
  // Opens or closes the window; the state it had is remembered, and only a
  // window that was closed gets OnOpen.
  void Set(bool open);
  // Takes the remembered state back (with OnOpen when that opens it); the
  // remembered state stays.
  void Restore();
  // The same as Set(false).
  void Close() { Set(false); }
  // Closes the window for a while, outside the open operations: the
  // remembered state stays.  True when it was open.
  bool Hide();
  // Opens the window that Hide closed (after its OnOpen); the remembered
  // state stays.
  void Unhide();

  // Where the window first appears and how large it is then (until the
  // layout file knows it), worked out from the display's size each time;
  // without one the GUI places it with its size on first use.
  void SetFirstUsePlacement(EditorLayout::Placement placement) { m_Placement = placement; }
  EditorLayout::Placement GetFirstUsePlacement() const { return m_Placement; }
  // The size the next frame gives the window, once, whatever size it has
  // (no larger than the display).
  void ForceSize(float width, float height);

  const std::string& GetTitle() const { return m_Title; }
  bool IsOpen() const { return m_Open; }
  bool IsRememberedOpen() const { return m_RememberedOpen; }
  void SetRememberedOpen(bool open) { m_RememberedOpen = open; }
  bool HasPendingSize() const { return m_PendingSize; }

private:
  std::string m_Title;
  float m_FirstUseWidth;
  float m_FirstUseHeight;
  EditorLayout::Placement m_Placement = nullptr;
  bool m_Open = false;
  bool m_RememberedOpen = false;
  bool m_PendingSize = false;
  float m_ForcedWidth = 0.0f;
  float m_ForcedHeight = 0.0f;
};
