#include "editor/EditorGui.h"

#include "core/Files.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>
#include <imgui_internal.h>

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
}
