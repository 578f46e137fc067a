#include "input/GuiInternals.h"

#include <imgui/imgui.h>

// The uses below were written against this version's private header; check
// each of them against another version's before changing the number.
#if IMGUI_VERSION_NUM != 18600
#error                                                                                             \
  "input/GuiInternals.cpp reads the private header of Dear ImGui 1.86 (IMGUI_VERSION_NUM 18600); check its uses against the private header of the version found, then change this check."
#endif

#include <imgui/imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GuiInternals
{
namespace
{
// The GUI's implicit window is marked unused just before each frame ends,
// whatever was drawn into it, and the GUI then hides it.
void UnmarkFallbackWindow(ImGuiContext* context, ImGuiContextHook*)
{
  ImGuiWindow* window = context->CurrentWindow;
  if (window && window->IsFallbackWindow)
    window->WriteAccessed = false;
}

// Where a title bar at `position`, `width` wide and `height` high, lies
// wholly inside the display with the least move (at the display's left edge
// when it is wider than the display).
ImVec2 TitleBarInside(const ImVec2& position, float width, float height, const ImVec2& display)
{
  return ImVec2(std::max(0.0f, std::min(position.x, display.x - width)),
                std::max(0.0f, std::min(position.y, display.y - height)));
}

// The key under which a window's own storage holds the frame in which it
// was last asked to stay in front.
ImGuiID InFrontKey(const ImGuiWindow& window)
{
  return ImHashStr("##KeepInFront", 0, window.ID);
}

// After the frame's end, in which the GUI brings a clicked window to the
// front, the windows asked to stay in front in this frame go in front of it
// again (in their order), before anything is drawn.
void BringKeptWindowsToFront(ImGuiContext* context, ImGuiContextHook*)
{
  ImVector<ImGuiWindow*> kept;
  for (ImGuiWindow* window : context->Windows)
    if (window->StateStorage.GetInt(InFrontKey(*window), -1) == context->FrameCount)
      kept.push_back(window);
  for (ImGuiWindow* window : kept)
    ImGui::BringWindowToDisplayFront(window);
}

// Windows that the GUI places itself each frame, or that move with a parent.
bool PlacedByTheGui(const ImGuiWindow& window)
{
  return window.IsFallbackWindow ||
         (window.Flags &
          (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) != 0;
}
}

bool WithinFrame()
{
  const ImGuiContext* context = ImGui::GetCurrentContext();
  return context && context->WithinFrameScope;
}

void HideFallbackWindow()
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context)
    return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePre;
  hook.Callback = &UnmarkFallbackWindow;
  ImGui::AddContextHook(context, &hook);
}

unsigned ActiveItem()
{
  return ImGui::GetCurrentContext() ? ImGui::GetActiveID() : 0;
}

void ReleaseActiveItem()
{
  if (ImGui::GetCurrentContext())
    ImGui::ClearActiveID();
}

void KeepCurrentWindowInFront()
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  ImGuiWindow* window = context ? context->CurrentWindow : nullptr;
  if (!window || window->IsFallbackWindow)
    return;
  window->StateStorage.SetInt(InFrontKey(*window), context->FrameCount);
  ImGui::BringWindowToDisplayFront(window);
  const bool hooked =
    std::any_of(context->Hooks.begin(), context->Hooks.end(), [](const ImGuiContextHook& hook) {
      return hook.Callback == &BringKeptWindowsToFront;
    });
  if (hooked)
    return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePost;
  hook.Callback = &BringKeptWindowsToFront;
  ImGui::AddContextHook(context, &hook);
}

const char* KeepClipboardText(const char* text)
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context)
    return nullptr;
  ImVector<char>& kept = context->ClipboardHandlerData;
  const std::size_t size = text ? std::strlen(text) : 0;
  kept.resize(static_cast<int>(size + 1));
  std::copy(text, text + size, kept.Data);
  kept[static_cast<int>(size)] = '\0';
  return kept.Data;
}

bool AnyPopupOpen()
{
  const ImGuiContext* context = ImGui::GetCurrentContext();
  return context && context->OpenPopupStack.Size > 0;
}

bool PlacingPopup()
{
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context)
    return false;
  return std::any_of(
    context->Windows.begin(), context->Windows.end(), [](const ImGuiWindow* window) {
      return window->Active && window->Hidden && (window->Flags & ImGuiWindowFlags_Popup) &&
             !(window->Flags & ImGuiWindowFlags_NoMouseInputs);
    });
}

bool WindowShownAt(float x, float y)
{
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context)
    return false;
  const ImVec2 point(x, y);
  for (const ImGuiWindow* window : context->Windows)
  {
    // The GUI's own fallback window is never shown.
    if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs))
      continue;
    ImRect area = window->OuterRectClipped;
    area.Expand(context->WindowsHoverPadding);
    if (area.Contains(point))
      return true;
  }
  return false;
}

bool KeepTitleBarsInside(float width, float height, const FirstPlace& firstPlace)
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context || width <= 0.0f || height <= 0.0f)
    return false;
  const ImVec2 display(width, height);
  // Where a window out of view goes, and its size (unchanged without a
  // first place).  False when its title bar is inside already.
  const auto placeInView = [&](const char* title, const ImVec2& position, const ImVec2& size,
                               float titleHeight, ImVec2& place, ImVec2& placeSize) {
    const ImVec2 inside = TitleBarInside(position, size.x, titleHeight, display);
    if (inside.x == position.x && inside.y == position.y)
      return false;
    WindowPlace first;
    if (firstPlace && firstPlace(title, width, height, first))
    {
      place = ImVec2(first.x, first.y);
      placeSize = ImVec2(first.width, first.height);
    }
    else
    {
      place = inside;
      placeSize = size;
    }
    return true;
  };

  bool moved = false;
  ImVec2 place;
  ImVec2 size;
  for (ImGuiWindow* window : context->Windows)
  {
    if (PlacedByTheGui(*window) || !placeInView(window->Name, window->Pos, window->SizeFull,
                                                window->TitleBarHeight(), place, size))
      continue;
    ImGui::SetWindowPos(window, place, ImGuiCond_Always);
    if (size.x != window->SizeFull.x || size.y != window->SizeFull.y)
      ImGui::SetWindowSize(window, size, ImGuiCond_Always);
    moved = true;
  }
  // Windows not made yet in this run appear where the layout keeps them.
  // Their title bars are as high as those of the windows in use at the
  // normal text size.
  const float titleHeight = context->FontBaseSize + context->Style.FramePadding.y * 2.0f;
  for (ImGuiWindowSettings* settings = context->SettingsWindows.begin(); settings;
       settings = context->SettingsWindows.next_chunk(settings))
  {
    if (ImGui::FindWindowByID(settings->ID))
      continue;
    if (!placeInView(settings->GetName(), ImVec2(settings->Pos.x, settings->Pos.y),
                     ImVec2(settings->Size.x, settings->Size.y), titleHeight, place, size))
      continue;
    settings->Pos = ImVec2ih(place);
    settings->Size = ImVec2ih(size);
    moved = true;
  }
  if (moved)
    ImGui::MarkIniSettingsDirty();
  return moved;
}

bool FollowDisplaySize(const DisplaySize& from, const DisplaySize& to, const FirstPlace& firstPlace)
{
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context || from.width <= 0.0f || from.height <= 0.0f || to.width <= 0.0f ||
      to.height <= 0.0f || (from.width == to.width && from.height == to.height))
    return false;
  const ImVec2 scale(to.width / from.width, to.height / from.height);
  // Where a window goes and its size: its first place for the new size
  // when it stood at the old one, else its place and size scaled (whole
  // pixels, as the GUI keeps them).
  const auto follow = [&](const char* title, bool sizesItself, ImVec2& position, ImVec2& size) {
    WindowPlace before;
    WindowPlace after;
    const auto near = [](float a, float b) { return std::abs(a - b) <= 1.0f; };
    if (firstPlace && firstPlace(title, from.width, from.height, before) &&
        firstPlace(title, to.width, to.height, after) && near(position.x, before.x) &&
        near(position.y, before.y) &&
        (sizesItself || (near(size.x, before.width) && near(size.y, before.height))))
    {
      position = ImVec2(after.x, after.y);
      if (!sizesItself)
        size = ImVec2(after.width, after.height);
      return;
    }
    position = ImVec2(std::round(position.x * scale.x), std::round(position.y * scale.y));
    if (!sizesItself)
      size = ImVec2(std::round(size.x * scale.x), std::round(size.y * scale.y));
  };

  bool moved = false;
  for (ImGuiWindow* window : context->Windows)
  {
    if (PlacedByTheGui(*window))
      continue;
    const bool sizesItself = (window->Flags & ImGuiWindowFlags_AlwaysAutoResize) != 0;
    ImVec2 position = window->Pos;
    ImVec2 size = window->SizeFull;
    follow(window->Name, sizesItself, position, size);
    ImGui::SetWindowPos(window, position, ImGuiCond_Always);
    if (!sizesItself)
      ImGui::SetWindowSize(window, size, ImGuiCond_Always);
    moved = true;
  }
  for (ImGuiWindowSettings* settings = context->SettingsWindows.begin(); settings;
       settings = context->SettingsWindows.next_chunk(settings))
  {
    if (ImGui::FindWindowByID(settings->ID))
      continue;
    ImVec2 position(settings->Pos.x, settings->Pos.y);
    ImVec2 size(settings->Size.x, settings->Size.y);
    follow(settings->GetName(), false, position, size);
    settings->Pos = ImVec2ih(position);
    settings->Size = ImVec2ih(size);
    moved = true;
  }
  if (moved)
    ImGui::MarkIniSettingsDirty();
  return moved;
}
}
