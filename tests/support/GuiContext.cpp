/*
 * Runs ImGui frames without a renderer: the constructor sets what a backend would normally supply,
 * WindowFrame wraps a panel in one complete frame, and Click changes the mouse state between such
 * frames. The static methods act on whichever context is current.
 */
#include "support/GuiContext.h"

namespace TestSupport
{
GuiContext::GuiContext() : m_Context(ImGui::CreateContext())
{
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800.0f, 600.0f);
  io.DeltaTime = 1.0f / 60.0f;
  io.IniFilename = nullptr;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // NewFrame needs a built font atlas. Asking for the pixels builds it; the pixels themselves go
  // unused.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

GuiContext::~GuiContext()
{
  ImGui::DestroyContext(m_Context);
}

bool GuiContext::WindowFrame(const char* name, ImGuiWindowFlags flags,
                             const std::function<bool()>& panel)
{
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(780, 580));
  ImGui::Begin(name, nullptr, flags);
  const bool changed = panel();
  ImGui::End();
  ImGui::Render();
  return changed;
}

bool GuiContext::Click(const ImVec2& point, const std::function<bool()>& frame)
{
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  bool changed = frame();
  io.MouseDown[0] = true;
  changed |= frame();
  io.MouseDown[0] = false;
  changed |= frame();
  return changed;
}
}
