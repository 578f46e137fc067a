#pragma once
#include "engine/Event.h"

// How the window's size changed: a plain resize, or a toggle between windowed
// and full-screen mode (Alt+Enter).
enum ScreenMode : int
{
  Resize = 0,
  ToggleFullscreen = 3,
};

// The window's client size changed (or full-screen mode is toggled).
class WindowResize : public Event
{
public:
  WindowResize(unsigned width, unsigned height, ScreenMode mode)
    : m_Width(width), m_Height(height), m_Fullscreen(mode)
  {
  }
  const Meta::Data* GetType() const override;

  unsigned GetWidth() const { return m_Width; }
  unsigned GetHeight() const { return m_Height; }
  ScreenMode GetFullscreen() const { return m_Fullscreen; }

private:
  unsigned m_Width;
  unsigned m_Height;
  ScreenMode m_Fullscreen;
};

// The window gained or lost the focus.
class WindowFocus : public Event
{
public:
  explicit WindowFocus(bool inFocus) : m_InFocus(inFocus) {}
  const Meta::Data* GetType() const override;

  bool GetInFocus() const { return m_InFocus; }

private:
  bool m_InFocus;
};
