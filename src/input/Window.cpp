#include "input/Window.h"

#include "core/StartupTimes.h"

#include "core/CommandLineOptions.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/SingleInstance.h"
#include "engine/GameStateManager.h"
#include "engine/Manager.h"
#include "engine/WindowEvents.h"
#include "input/GuiInput.h"
#include "input/GuiInternals.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/RawInput.h"
#include "platform/Window.h"
#include "platform/WindowMessageQueue.h"
#include "reflection/TypeOf.h"

#include <stdexcept>

namespace
{
namespace P = Platform;

Engine::SingleInstance<::Window> g_Window;

// The messages that real keyboard and mouse input produces; during playback
// the replay produces them instead.
bool IsUserInput(std::uint32_t message)
{
  switch (message)
  {
  case P::WM_KEYDOWN:
  case P::WM_KEYUP:
  case P::WM_CHAR:
  case P::WM_MOUSEMOVE:
  case P::WM_MOUSELEAVE:
  case P::WM_LBUTTONDOWN:
  case P::WM_LBUTTONUP:
  case P::WM_RBUTTONDOWN:
  case P::WM_RBUTTONUP:
  case P::WM_MBUTTONDOWN:
  case P::WM_MBUTTONUP:
  case P::WM_MOUSEWHEEL: return true;
  default: return false;
  }
}

struct MouseButtonMessage
{
  std::uint32_t message;
  bool down;
  std::uint8_t recorderFlag;
  int code;
  int guiButton;
};

constexpr MouseButtonMessage kMouseButtons[] = {
  {P::WM_LBUTTONDOWN, true, FrameRecord::kLeftDown, Input::Mouse_Left, 0},
  {P::WM_LBUTTONUP, false, FrameRecord::kLeftUp, Input::Mouse_Left, 0},
  {P::WM_RBUTTONDOWN, true, FrameRecord::kRightDown, Input::Mouse_Right, 1},
  {P::WM_RBUTTONUP, false, FrameRecord::kRightUp, Input::Mouse_Right, 1},
  {P::WM_MBUTTONDOWN, true, FrameRecord::kMiddleDown, Input::Mouse_Middle, -1},
  {P::WM_MBUTTONUP, false, FrameRecord::kMiddleUp, Input::Mouse_Middle, -1},
};
}

::Window& Window::Get()
{
  return g_Window.Get();
}

bool Window::Exists()
{
  return g_Window.Exists();
}

Window::Window()
{
  RegisterCommandLineOption("DisableLostFocus",
                            [](const char*) { Window::Get().SetFocusEventsEnabled(false); });
}

Window::~Window() = default;

const Meta::Data* Window::GetType() const
{
  return &Meta::TypeOf<::Window>();
}

void Window::SetTitle(const std::string& title)
{
  m_Title = title;
  if (m_PlatformWindow)
    m_PlatformWindow->SetTitle(title);
}

int Window::GetWidth() const
{
  return static_cast<int>(static_cast<float>(m_ClientWidth) / m_ScaleX);
}

int Window::GetHeight() const
{
  return static_cast<int>(static_cast<float>(m_ClientHeight) / m_ScaleY);
}

void Window::FollowDrawableSize(int width, int height)
{
  if (width <= 0 || height <= 0 || (width == m_ClientWidth && height == m_ClientHeight))
    return;
  m_ClientWidth = width;
  m_ClientHeight = height;
  SetGuiDisplaySize();
}

void* Window::GetNativeHandle() const
{
  return m_PlatformWindow ? m_PlatformWindow->NativeHandle() : nullptr;
}

void Window::Initialize()
{
  Core::StartupPhase phase("window and GPU device");
  try
  {
    m_Queue = std::make_unique<Platform::MessageQueue>();
    // The video system stays up from the monitor query to the window: an X
    // server whose last client leaves resets, and drops a connection made
    // meanwhile, so closing the query's connection before the window opens
    // its own could leave the window without OpenGL (or without X).
    const Platform::VideoSession video;
    const Platform::MonitorInfo monitor = Platform::PrimaryMonitor();
    m_ScaleX = monitor.scaleX > 0.0f ? monitor.scaleX : 1.0f;
    m_ScaleY = monitor.scaleY > 0.0f ? monitor.scaleY : 1.0f;

    Platform::WindowDesc desc;
    desc.title = m_Title;
    desc.clientWidth = GetWidth();
    desc.clientHeight = GetHeight();
    desc.openGL = true;
    try
    {
      m_PlatformWindow = std::make_unique<Platform::Window>(desc);
    }
    catch (const std::runtime_error& error)
    {
      EH_WARNING(std::string(error.what()) + "; the window is made without OpenGL");
      desc.openGL = false;
      m_PlatformWindow = std::make_unique<Platform::Window>(desc);
    }
    // The cursor file is optional; the system cursor stays without it.
    m_PlatformWindow->SetCursorFromFile(Util::File::GetDataDirectory() + "Emberhollow_Cursor.cur");
    for (int i = 0; i > m_CursorCounter; --i)
      m_PlatformWindow->ShowCursor(false);
    for (int i = 0; i < m_CursorCounter; ++i)
      m_PlatformWindow->ShowCursor(true);
    m_PlatformWindow->SetMinimumClientSize(kMinimumWidth, kMinimumHeight);
    const Platform::Size frame = m_PlatformWindow->GetFrameSize();
    m_FrameWidth = frame.width;
    m_FrameHeight = frame.height;
  }
  catch (const std::runtime_error& error)
  {
    EH_ERROR(error.what());
  }

  InputManager::Get().Initialize();
  m_Initialized = true;
}

void Window::Show()
{
  if (m_PlatformWindow)
    m_PlatformWindow->Show(true);
}

void Window::BringToView()
{
  if (m_PlatformWindow)
    m_PlatformWindow->BringToView();
}

int Window::ShowCursor(bool show)
{
  m_CursorCounter += show ? 1 : -1;
  if (m_PlatformWindow)
    m_PlatformWindow->ShowCursor(show);
  return m_CursorCounter;
}

void Window::Update(float dt)
{
  InputRecorder& recorder = InputRecorder::Get();
  if (recorder.IsPlayback() && recorder.GetFrameIndex() == 0)
    recorder.ReadBlock();

  InputManager::Get().Update(dt);

  // The presses and releases held back in the last frame come first, then
  // this frame's input; a replayed frame arrives where live input arrives.
  const InputPacer::Handler handler = PacedHandler();
  m_Pacer.SetPlacingList(GuiInternals::PlacingPopup());
  m_Pacer.NextFrame(handler);
  if (recorder.IsPlayback())
    recorder.PlayFrame(
      [this, &handler](std::uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam) {
        m_Pacer.Deliver(message, wParam, lParam, handler);
      },
      [this, &handler](int code) {
        m_Pacer.Deliver(Platform::WM_KEYDOWN, static_cast<Platform::WPARAM>(code), 0, handler);
      });

  PumpMessages();
  FollowRealSize();
  // Ctrl and Shift as they are after this frame's keys, so that the GUI sees
  // a shortcut typed within one frame.
  InputManager::Get().UpdateGuiModifiers();
  recorder.Advance();
}

InputPacer::Handler Window::PacedHandler()
{
  return [this](std::uint32_t message, Platform::WPARAM wParam, Platform::LPARAM lParam) {
    MessageHandler(message, wParam, lParam);
  };
}

void Window::FlushPacedInput()
{
  m_Pacer.Flush(PacedHandler());
}

void Window::PumpMessages()
{
  if (!m_Queue)
    return;
  const std::uint32_t id = m_PlatformWindow ? m_PlatformWindow->Id() : 0;
  Platform::Message message;
  while (m_Queue->Peek(message))
  {
    if (message.message == Platform::WM_QUIT)
      continue;
    if (message.window != 0 && message.window != id)
      continue;
    WindowProc(message.message, message.wParam, message.lParam);
  }
}

Platform::LRESULT Window::WindowProc(std::uint32_t message, Platform::WPARAM wParam,
                                     Platform::LPARAM lParam)
{
  if (InputRecorder::Get().IsPlayback() && IsUserInput(message))
    return 0;
  Platform::LRESULT result = 0;
  m_Pacer.Deliver(message, wParam, lParam,
                  [this, &result](std::uint32_t paced, Platform::WPARAM w, Platform::LPARAM l) {
                    result = MessageHandler(paced, w, l);
                  });
  return result;
}

void Window::SendResize(int mode)
{
  WindowResize event(static_cast<unsigned>(m_ClientWidth), static_cast<unsigned>(m_ClientHeight),
                     static_cast<ScreenMode>(mode));
  Engine::Manager::Get().BroadcastEventByType(&event);
}

void Window::FollowRealSize()
{
  int width = 0, height = 0;
  if (!m_DrawableSize || m_InSizeMove || !m_DrawableSize(width, height) || width <= 0 ||
      height <= 0 || (width == m_ClientWidth && height == m_ClientHeight))
    return;
  // A minimised window keeps the size it had.
  if (m_PlatformWindow && m_PlatformWindow->IsMinimized())
    return;
  MessageHandler(Platform::WM_SIZE, Platform::SIZE_RESTORED,
                 Platform::MakePointParam(width, height));
}

void Window::SendFocus(bool inFocus)
{
  WindowFocus event(inFocus);
  Engine::Manager::Get().BroadcastEventByType(&event);
}

void Window::SetGuiDisplaySize()
{
  GuiInput::SetDisplaySize(static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
}

void Window::Close()
{
  GameStateManager::SetNext(GameStateManager::Quit);
  if (m_Queue)
    m_Queue->PostQuit(0);
}

Platform::LRESULT Window::MessageHandler(std::uint32_t message, Platform::WPARAM wParam,
                                         Platform::LPARAM lParam)
{
  using namespace Platform;
  InputRecorder& recorder = InputRecorder::Get();
  RawInput& raw = RawInput::Get();

  switch (message)
  {
  case WM_SIZE: {
    m_ClientWidth = LowWord(static_cast<WPARAM>(lParam));
    m_ClientHeight = HighWord(static_cast<WPARAM>(lParam));
    const bool minimized = wParam == SIZE_MINIMIZED;
    if (m_Initialized)
    {
      if (m_ClientWidth == 0)
        m_ClientWidth = 1;
      if (m_ClientHeight == 0)
        m_ClientHeight = 1;
      if (minimized)
      {
        SendFocus(false);
        // The keys held now are released while the window cannot see them.
        FlushPacedInput();
        raw.ReleaseHeldActions();
      }
    }
    if (!m_InSizeMove)
    {
      if (!minimized)
        SetGuiDisplaySize();
      SendResize(ScreenMode::Resize);
    }
    return 0;
  }

  case WM_ACTIVATE:
    if (m_FocusEventsEnabled)
    {
      const WPARAM state = LowWord(wParam);
      if (state == WA_INACTIVE)
      {
        SendFocus(false);
        m_Focused = false;
        FlushPacedInput();
        raw.ReleaseHeldActions();
      }
      else if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && lParam == 0)
      {
        SendFocus(true);
        m_Focused = true;
      }
    }
    return 0;

  case WM_CLOSE: Close(); return 0;

  case WM_KEYDOWN: {
    const auto key = static_cast<std::uint8_t>(wParam & 0xFF);
    recorder.Capture(InputRecorder::CaptureKind::KeyDown, key);
    raw.KeyDown(key);
    return 0;
  }

  case WM_KEYUP: {
    const auto key = static_cast<std::uint8_t>(wParam & 0xFF);
    recorder.Capture(InputRecorder::CaptureKind::KeyUp, key);
    raw.KeyUp(key);
    return 0;
  }

  case WM_CHAR:
    recorder.CaptureCharacter(static_cast<std::uint16_t>(wParam));
    if (wParam >= 1 && wParam <= 65535)
      GuiInput::AddCharacter(static_cast<std::uint16_t>(wParam));
    return 0;

  case WM_SYSKEYDOWN:
    if (wParam == static_cast<WPARAM>(VK_RETURN))
    {
      SendResize(ScreenMode::ToggleFullscreen);
      Show();
    }
    else if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & KF_ALTDOWN_BIT))
      Close();
    return 0;

  case WM_MENUCHAR: return 0x10000;

  case WM_MOUSEMOVE: {
    if (!m_Focused)
      return 0;
    recorder.CaptureMouseMove(static_cast<std::uint32_t>(lParam));
    const float x = LowWord(static_cast<WPARAM>(lParam));
    const float y = HighWord(static_cast<WPARAM>(lParam));
    const Math::Point2D previous = raw.GetMousePosition();
    raw.SetMousePosition(Math::Point2D(x, y));
    raw.SetMouseInWindow(true);
    const float width = static_cast<float>(GetWidth() > 0 ? GetWidth() : 1);
    const float height = static_cast<float>(GetHeight() > 0 ? GetHeight() : 1);
    raw.SetMousePercent(Math::Point2D(x / width * 100.0f, y / height * 100.0f));
    GuiInput::SetMousePosition(x, y);
    if (static_cast<int>(x) != static_cast<int>(previous.x) ||
        static_cast<int>(y) != static_cast<int>(previous.y))
      raw.SetMouseMoved(true);
    return 0;
  }

  case WM_MOUSELEAVE:
    // The pointer rests over nothing of the game now (its last position
    // stays where it left): a change the widgets take as a move.
    raw.SetMouseInWindow(false);
    raw.SetMouseMoved(true);
    return 0;

  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
    for (const MouseButtonMessage& button : kMouseButtons)
    {
      if (button.message != message)
        continue;
      recorder.Capture(InputRecorder::CaptureKind::MouseButtons, button.recorderFlag);
      if (button.down)
        raw.KeyDown(button.code);
      else
        raw.KeyUp(button.code);
      if (button.guiButton >= 0)
        GuiInput::SetMouseButton(button.guiButton, button.down);
    }
    return 0;

  case WM_MOUSEWHEEL: {
    const int delta = SignedHighWord(wParam);
    recorder.CaptureWheel(delta);
    GuiInput::SetMouseWheel(delta > 0 ? 1.0f : -1.0f);
    raw.SetWheel(delta);
    return 1;
  }

  case WM_ENTERSIZEMOVE: m_InSizeMove = true; return 0;

  case WM_EXITSIZEMOVE:
    m_InSizeMove = false;
    SendResize(ScreenMode::Resize);
    SetGuiDisplaySize();
    return 0;

  default: return 0;
  }
}
