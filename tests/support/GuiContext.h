#pragma once
// A GUI context for tests of editor panels, without a renderer: frames are
// laid out, and clicked through the input state, but never drawn.
#include <imgui.h>

#include <functional>

namespace TestSupport
{
// An 800 x 600 display at 60 frames a second, no settings file, and the font
// atlas built in memory.  The context is the current one while it lives.
class GuiContext
{
public:
  GuiContext();
  GuiContext(const GuiContext&) = delete;
  GuiContext& operator=(const GuiContext&) = delete;
  ~GuiContext();

  // One frame that runs `panel` inside the window `name` (780 x 580, at the
  // top-left corner); what `panel` returned.
  static bool WindowFrame(const char* name, ImGuiWindowFlags flags,
                          const std::function<bool()>& panel);
  // A click of the left button at `point`: one `frame` with the pointer
  // there, one with the button down, one with it up.  True when any of the
  // frames returned true.
  static bool Click(const ImVec2& point, const std::function<bool()>& frame);

private:
  ImGuiContext* m_Context;
};
}
