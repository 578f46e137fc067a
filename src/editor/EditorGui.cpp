#include "editor/EditorGui.h"

#include "core/Files.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace EditorGui
{
namespace
{
// The layout file's path: the GUI keeps a pointer to it for the whole run.
std::string& LayoutFile()
{
  static std::string path;
  return path;
}

// The GUI's implicit window ("Debug") takes the widgets drawn outside every
// window; the editor never shows it, whatever was drawn into it, so it is
// marked unused just before the frame ends (and the GUI then hides it).
void HideFallbackWindow(ImGuiContext* context, ImGuiContextHook*)
{
  ImGuiWindow* window = context->CurrentWindow;
  if (window && window->IsFallbackWindow)
    window->WriteAccessed = false;
}

// A question's message wraps at this share of the display's width, but
// never narrower than the width below.
constexpr float kWidestShare = 0.6f;
constexpr float kNarrowestWrap = 200.0f;

// A place kept from a larger display, or dragged partly out of view, is
// moved back in as far as the current window's size allows (once the window
// has its size: not while it appears).
void KeepInside(const ImVec2& display)
{
  if (ImGui::IsWindowAppearing())
    return;
  const ImVec2 position = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImVec2 inside(std::max(0.0f, std::min(position.x, display.x - size.x)),
                      std::max(0.0f, std::min(position.y, display.y - size.y)));
  if (inside.x != position.x || inside.y != position.y)
    ImGui::SetWindowPos(inside);
}

void InstallFallbackHook()
{
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePre;
  hook.Callback = &HideFallbackWindow;
  ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
}
}

void InitImGui(int width, int height, float frameTime, float)
{
  if (!ImGui::GetCurrentContext())
  {
    ImGui::CreateContext();
    InstallFallbackHook();
  }
  ImGuiIO& io = ImGui::GetIO();
  io.FontAllowUserScaling = true;
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = frameTime > 0.0f ? frameTime : 1.0f / 60.0f;
  LayoutFile() = Util::GetAppDataDirectory() + "imgui.ini";
  io.IniFilename = LayoutFile().c_str();
}

void Shutdown()
{
  if (ImGui::GetCurrentContext())
    ImGui::DestroyContext();
}

bool NewFrame(float dt)
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context)
    return false;
  if (context->WithinFrameScope)
    ImGui::EndFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (!io.Fonts->IsBuilt())
    io.Fonts->Build();
  io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  ImGui::NewFrame();
  return true;
}

bool InputFloat(const std::string& label, float* value)
{
  return value && Meta::Widgets::EditFloat(label.c_str(), *value);
}

bool InputText(const std::string& label, std::string& text)
{
  return Meta::Widgets::EditString(label.c_str(), text);
}

void BeginQuestion(const char* title, bool* open, bool toFront, const std::string& message)
{
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_FirstUseEver,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowCollapsed(false, ImGuiCond_Appearing);
  if (toFront)
    ImGui::SetNextWindowFocus();
  ImGui::Begin(title, open, ImGuiWindowFlags_AlwaysAutoResize);
  KeepInside(display);
  const float wrapWidth = std::max(display.x * kWidestShare, kNarrowestWrap);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrapWidth);
  // The message is text, never a format.
  ImGui::TextUnformatted(message.c_str());
  ImGui::PopTextWrapPos();
}
}
