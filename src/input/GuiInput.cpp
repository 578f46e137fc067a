/*
 * Passes window and input state into the GUI library's IO structure and answers whether the GUI
 * claims the mouse or keyboard. Every access goes through Io, which gives null without a context,
 * so calls made too early have no effect. The key map and clipboard hooks live in the context's IO
 * and must therefore be set after the context is created. Pasting reads the desktop clipboard up
 * to the limit of the receiving field and tells that field why a read failed.
 */
#include "input/GuiInput.h"

#include "core/FieldStandIns.h"
#include "core/PasteRead.h"
#include "input/GuiInternals.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

// The input subsystem reaches the GUI library through its packaged include folder.
#include <imgui/imgui.h>

namespace GuiInput
{
namespace
{
// ImGui::GetIO requires a current context, hence the test before it.
ImGuiIO* Io()
{
  return ImGui::GetCurrentContext() ? &ImGui::GetIO() : nullptr;
}

// Why a field takes nothing of the clipboard's text, as its read ended
// (`most`: the bytes the read took at most).
Util::PasteRefusal RefusalOf(const Platform::ClipboardRead& read, std::size_t most)
{
  using Reason = Util::PasteRefusal::Reason;
  using Outcome = Platform::ClipboardRead::Outcome;
  // The meaning of the two numbers depends on the reason: byte counts, seconds or a format. A
  // whole read leaves the switch and returns the empty refusal at the end.
  switch (read.outcome)
  {
  case Outcome::Whole: break;
  case Outcome::TooLong:
    // With a limit of 100, a read that reports 250 bytes is refused as 250 against 100. If the
    // reported count does not exceed the limit, the refusal carries the read's time limit instead.
    if (read.bytes > most)
      return {Reason::TooLong, read.bytes, most};
    return {Reason::LongerThanTaken, Platform::kClipboardReadSeconds, most};
  case Outcome::TooSlow: return {Reason::TooSlow, Platform::kClipboardReadSeconds, 0};
  case Outcome::NoAnswer: return {Reason::NoAnswer, Platform::kClipboardAnswerSeconds, 0};
  case Outcome::Unreachable: return {Reason::Unreachable, 0, 0};
  case Outcome::NotText:
    return {Reason::NotText, static_cast<std::size_t>(read.format), 0, read.what};
  case Outcome::NotConverted: return {Reason::NotConverted, 0, 0, read.what};
  case Outcome::NotUtf8: return {Reason::NotUtf8, read.bytes, 0, read.what};
  case Outcome::CutShort: return {Reason::CutShort, read.bytes, read.announced};
  }
  return {};
}

// The clipboard's text as much of it as the field that pastes takes (any
// field's most without one); a read that took nothing tells the field why.
const char* DesktopClipboardText(void*)
{
  Util::PasteRead* paste = Util::PasteRead::OnThisThread();
  const std::size_t most = paste ? paste->MostBytes() : Util::FieldStandIns::LongestPaste(0, 0);
  const Platform::ClipboardRead read = Platform::ReadClipboardText(most);
  // Called after successful reads too, then with the empty refusal.
  if (paste)
    paste->Refuse(RefusalOf(read, most));
  // The local read result dies on return, so its own text pointer cannot be handed to the GUI.
  return GuiInternals::KeepClipboardText(read.text.c_str());
}

void SetDesktopClipboardText(void*, const char* text)
{
  Platform::SetClipboardText(text ? text : "");
}
}

void SetKeyDown(int key, bool down)
{
  // The mask keeps the index within the 256 virtual-key codes.
  if (ImGuiIO* io = Io())
    io->KeysDown[key & 0xFF] = down;
}

void SetModifiers(bool ctrl, bool shift)
{
  if (ImGuiIO* io = Io())
  {
    io->KeyCtrl = ctrl;
    io->KeyShift = shift;
  }
}

bool WantsMouse()
{
  ImGuiIO* io = Io();
  return io && io->WantCaptureMouse;
}

bool WantsMouseAt(float x, float y)
{
  const ImGuiIO* io = Io();
  if (!io)
    return false;
  // A button that went down over the GUI stays the GUI's until released, even when the pointer has
  // left its windows.
  for (int button = 0; button < IM_ARRAYSIZE(io->MouseDown); ++button)
    if (io->MouseDown[button] && io->MouseDownOwned[button])
      return true;
  return GuiInternals::AnyPopupOpen() || GuiInternals::WindowShownAt(x, y);
}

bool IsHoveringAnyWindow()
{
  return Io() && ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
}

float DragThreshold()
{
  if (const ImGuiIO* io = Io())
    return io->MouseDragThreshold;
  // A default-constructed IO structure carries the library's standard threshold.
  return ImGuiIO().MouseDragThreshold;
}

bool WantsKeyboard()
{
  ImGuiIO* io = Io();
  return io && io->WantCaptureKeyboard;
}

void SetMousePosition(float x, float y)
{
  if (ImGuiIO* io = Io())
    io->MousePos = ImVec2(x, y);
}

// The button number indexes the library's array unchecked, so callers must keep to its range.
void SetMouseButton(int button, bool down)
{
  if (ImGuiIO* io = Io())
    io->MouseDown[button] = down;
}

void SetMouseWheel(float wheel)
{
  if (ImGuiIO* io = Io())
    io->MouseWheel = wheel;
}

// Characters beyond U+FFFF arrive as two surrogate units, so both must be passed, in order.
void AddCharacter(std::uint16_t unit)
{
  if (ImGuiIO* io = Io())
    io->AddInputCharacterUTF16(unit);
}

void SetDisplaySize(float width, float height)
{
  if (ImGuiIO* io = Io())
    io->DisplaySize = ImVec2(width, height);
}

// The entries are indices into KeysDown, which SetKeyDown fills by virtual-key code; the two must
// use the same codes. For letters that code is the capital's ASCII value.
void SetKeyMap()
{
  ImGuiIO* io = Io();
  if (!io)
    return;
  using namespace Platform;
  io->KeyMap[ImGuiKey_Tab] = VK_TAB;
  io->KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
  io->KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
  io->KeyMap[ImGuiKey_UpArrow] = VK_UP;
  io->KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
  io->KeyMap[ImGuiKey_Home] = VK_HOME;
  io->KeyMap[ImGuiKey_End] = VK_END;
  io->KeyMap[ImGuiKey_Delete] = VK_DELETE;
  io->KeyMap[ImGuiKey_Backspace] = VK_BACK;
  io->KeyMap[ImGuiKey_Enter] = VK_RETURN;
  io->KeyMap[ImGuiKey_Escape] = VK_ESCAPE;
  io->KeyMap[ImGuiKey_A] = 'A';
  io->KeyMap[ImGuiKey_C] = 'C';
  io->KeyMap[ImGuiKey_V] = 'V';
  io->KeyMap[ImGuiKey_X] = 'X';
  io->KeyMap[ImGuiKey_Y] = 'Y';
  io->KeyMap[ImGuiKey_Z] = 'Z';
}

void UseDesktopClipboard()
{
  ImGuiIO* io = Io();
  if (!io)
    return;
  io->GetClipboardTextFn = &DesktopClipboardText;
  io->SetClipboardTextFn = &SetDesktopClipboardText;
  io->ClipboardUserData = nullptr;
}
}
