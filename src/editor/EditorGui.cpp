#include "editor/EditorGui.h"

#include "core/FileChange.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/NameRule.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "core/Utf8.h"
#include "editor/EditorLayout.h"
#include "editor/GuiFonts.h"
#include "editor/NameFault.h"
#include "input/GuiInput.h"
#include "input/GuiInternals.h"
#include "platform/StopSignal.h"
#include "reflection/TextWidgets.h"
#include "reflection/ValueEdit.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

namespace EditorGui
{
namespace
{
// The layout file ("imgui.ini"): the GUI library reads and writes no file
// itself; the editor hands it the file's text at start and writes the text
// it gives back through a temporary file and a rename, so that a write cut
// short (a kill, a full disk) leaves the layout before it whole.
struct LayoutFile
{
  std::string path;
  // The file is there but could not be read, or was read only in part: it
  // is never written over.
  bool unreadable = false;
  // The last write failed (said once until a write succeeds again).
  bool writeFailed = false;
  // Written by WriteLayout since the last frame: Shutdown has nothing new
  // to write.
  bool writtenAfterFrames = false;
  // The context and display size for which the windows were last kept
  // inside.
  const void* keptContext = nullptr;
  float keptWidth = 0.0f;
  float keptHeight = 0.0f;
};

constexpr char kLayoutFileName[] = "imgui.ini";

LayoutFile& Layout()
{
  static LayoutFile layout;
  return layout;
}

// The fonts of the GUI while its context lives.
std::unique_ptr<GuiFonts>& Fonts()
{
  static std::unique_ptr<GuiFonts> fonts;
  return fonts;
}

// The GUI library's memory comes from the program's allocator, the global
// operator new that the memory manager serves.  Builds that pass every
// allocation to malloc leave the library its own malloc and free, so that
// each block is freed the way it was allocated even across contexts made
// before this set-up (a sanitizer checks that).
void UseProgramAllocator()
{
#if !defined(EMBERHOLLOW_SYSTEM_MALLOC)
  ImGui::SetAllocatorFunctions(
    [](std::size_t size, void*) { return ::operator new(size, std::nothrow); },
    [](void* memory, void*) { ::operator delete(memory); });
#endif
}

// Hands the GUI library the layout's text in pieces of whole sections, so
// that a stop signal ends the read of a long file between two pieces; false
// when it did.
bool ReadLayoutText(const std::string& text)
{
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t begin = 0; begin < text.size();)
  {
    if (Platform::StopSignal::Pending())
      return false;
    const std::size_t section =
      begin + kPiece < text.size() ? text.find("\n[", begin + kPiece) : std::string::npos;
    const std::size_t end = section == std::string::npos ? text.size() : section + 1;
    ImGui::LoadIniSettingsFromMemory(text.data() + begin, end - begin);
    begin = end;
  }
  return true;
}

void LoadLayout()
{
  LayoutFile& layout = Layout();
  layout = LayoutFile();
  layout.path = Util::GetAppDataDirectory() + kLayoutFileName;
  // Nothing there is a first start; a link that leads nowhere is named
  // below as what cannot be read.
  std::error_code error;
  if (std::filesystem::symlink_status(layout.path, error).type() ==
      std::filesystem::file_type::not_found)
    return;
  std::string text;
  Util::ReadFailure failure;
  if (!Util::ReadTextFile(layout.path, text, &failure))
  {
    // Never written over either: a named pipe or a device in its place is
    // named with its kind and left untouched.
    const std::string reason = failure.Reason();
    layout.unreadable = true;
    EH_WARNING("The editor's layout file " + layout.path + " could not be read" +
               (reason.empty() ? std::string() : " (" + reason + ")") +
               "; the editor's windows start at their first places and the file is left as "
               "it is.");
    return;
  }
  if (!ReadLayoutText(EditorLayout::SectionsToRead(text, layout.path)))
  {
    // Read only in part: never written over with what was read.
    layout.unreadable = true;
    GameLog::Get().Write("INFO",
                         "The editor's layout file " + layout.path +
                           " is not read whole: a stop signal ends the game. The file is left "
                           "as it is.",
                         nullptr, nullptr, 0);
  }
}

void SaveLayout()
{
  LayoutFile& layout = Layout();
  ImGuiIO& io = ImGui::GetIO();
  io.WantSaveIniSettings = false;
  if (layout.path.empty() || layout.unreadable)
    return;
  // Asking for the folder makes it again when it was removed while the
  // game ran.
  layout.path = Util::GetAppDataDirectory() + kLayoutFileName;
  // A link in its place is never written through: the file it leads to is
  // not the game's own, and keeps its text.
  std::error_code failure = Util::OwnFileRefusal(layout.path);
  if (!Util::IsLinkRefusal(failure))
  {
    Util::FileChange change("the save of the editor's layout");
    change.Write(
      layout.path,
      [] {
        std::size_t size = 0;
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        return Util::MadeText{std::string(text, size), std::string()};
      },
      Util::Backup::None);
    const Util::FileChange::Result written = change.Apply();
    if (written)
    {
      layout.writeFailed = false;
      return;
    }
    failure = written.error;
  }
  if (!layout.writeFailed)
    EH_WARNING("The editor's layout file " + layout.path + " could not be written (" +
               failure.message() + "); the file before it is left as it was.");
  layout.writeFailed = true;
}

// A change of the display's size (full screen entered or left, the game's
// window resized) takes the windows with it, so that they fill the new
// display as they filled the old one.  A layout kept from a larger display,
// or a display made smaller, would put windows where their title bars
// cannot be reached: each is moved in, once at start and again after every
// change of the display's size.
void KeepWindowsInside(const GuiInternals::FirstPlace& firstPlace)
{
  LayoutFile& layout = Layout();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const void* context = ImGui::GetCurrentContext();
  if (context == layout.keptContext && display.x == layout.keptWidth &&
      display.y == layout.keptHeight)
    return;
  if (context == layout.keptContext)
    GuiInternals::FollowDisplaySize({layout.keptWidth, layout.keptHeight}, {display.x, display.y},
                                    firstPlace);
  layout.keptContext = context;
  layout.keptWidth = display.x;
  layout.keptHeight = display.y;
  GuiInternals::KeepTitleBarsInside(display.x, display.y, firstPlace);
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
}

void InitImGui(int width, int height, float frameTime, float)
{
  if (!ImGui::GetCurrentContext())
  {
    UseProgramAllocator();
    ImGui::CreateContext();
    GuiInternals::HideFallbackWindow();
  }
  GuiInput::UseDesktopClipboard();
  if (!Fonts())
    Fonts() = std::make_unique<GuiFonts>();
  ImGuiIO& io = ImGui::GetIO();
  io.FontAllowUserScaling = true;
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = frameTime > 0.0f ? frameTime : 1.0f / 60.0f;
  io.IniFilename = nullptr;
  LoadLayout();
}

std::string LayoutPath()
{
  return Layout().path;
}

void WriteLayout()
{
  if (!ImGui::GetCurrentContext())
    return;
  SaveLayout();
  Layout().writtenAfterFrames = true;
}

void Shutdown()
{
  if (!ImGui::GetCurrentContext())
    return;
  if (!Layout().writtenAfterFrames)
    SaveLayout();
  Layout() = LayoutFile();
  Fonts().reset();
  ImGui::DestroyContext();
}

bool NewFrame(float dt, const GuiInternals::FirstPlace& firstPlace)
{
  if (!ImGui::GetCurrentContext())
    return false;
  if (GuiInternals::WithinFrame())
    ImGui::EndFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Between frames the font may be built again with new glyphs.
  if (Fonts())
    Fonts()->BetweenFrames();
  if (!io.Fonts->IsBuilt())
    io.Fonts->Build();
  io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  ImGui::NewFrame();
  Layout().writtenAfterFrames = false;
  KeepWindowsInside(firstPlace);
  // The GUI asks for its layout to be saved a few seconds after a change.
  if (io.WantSaveIniSettings)
    SaveLayout();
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

bool InputName(const std::string& label, std::string& name, NameFault& fault)
{
  std::string refused;
  const bool changed = Meta::Widgets::EditString(label.c_str(), name, Util::kLongestName, refused);
  fault.Show(name, refused);
  return changed;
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
  // A question stays in front until it is answered, whichever window is
  // clicked meanwhile.
  GuiInternals::KeepCurrentWindowInFront();
  KeepInside(display);
  const float wrapWidth = std::max(display.x * kWidestShare, kNarrowestWrap);
  // The message is text, never a format, shown as it is (the names in it
  // too).
  Meta::Widgets::ShownTextItem(Util::ShownText(message, Util::Lines::Kept), wrapWidth);
}
}
