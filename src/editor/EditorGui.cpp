#include "editor/EditorGui.h"

#include <imgui.h>

namespace EditorGui
{
void InitImGui(int width, int height, float frameTime, float fourth)
{
  if (!ImGui::GetCurrentContext())
    ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = frameTime > 0.0f ? frameTime : 1.0f / 60.0f;
  io.MouseDoubleClickTime = fourth;
}

void Shutdown()
{
  if (ImGui::GetCurrentContext())
    ImGui::DestroyContext();
}
}
