#pragma once
#include "engine/System.h"
#include "input/InputPacer.h"
#include "platform/WindowMessages.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform
{
class Window;
class MessageQueue;
}

// The engine-wide system that owns the application window.  Each frame it
// steps the input, hands the frame's window messages to its message handler
// (which turns keys, mouse, focus and size changes into input and events)
// and drives the input recorder.
class Window : public System
{
public:
  static constexpr int kMinimumWidth = 1024;
  static constexpr int kMinimumHeight = 576;

  static Window& Get();
  static bool Exists();
  // The instance as a pointer, for scripts.
  static Window* Instance() { return &Get(); }

  // Registers the option "DisableLostFocus".
  Window();
  ~Window() override;

  // Creates the window and initialises the input manager.
  void Initialize() override;
  // Playback, input step, messages, recorder.
  void Update(float dt) override;
  const Meta::Data* GetType() const override;

  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return m_Title; }
  void SetIconId(int id) { m_IconId = id; }
  int GetIconId() const { return m_IconId; }

  // Shows the window and brings it to the front.
  void Show();
  // Brings the window before the person when something in it waits for an
  // answer (Platform::Window::BringToView): also a minimised one.
  void BringToView();

  // The client size divided by the display scale.
  int GetWidth() const;
  int GetHeight() const;
  int GetClientWidth() const { return m_ClientWidth; }
  int GetClientHeight() const { return m_ClientHeight; }
  float GetScaleX() const { return m_ScaleX; }
  float GetScaleY() const { return m_ScaleY; }
  // Sets the client size and the display scale factors as the window would
  // report them, without sending events (tests and tools).
  void SetMetrics(int clientWidth, int clientHeight, float scaleX, float scaleY)
  {
    m_ClientWidth = clientWidth;
    m_ClientHeight = clientHeight;
    m_ScaleX = scaleX;
    m_ScaleY = scaleY;
  }

  // The size in pixels of the picture the window really shows, as the
  // renderer found it.  Where it differs from the client size (SDL's
  // offscreen driver gives a full-screen window the display's size while its
  // surface keeps the size it was made with), the client size and the GUI's
  // display size take it, so that the 2D layer, the GUI and the mouse work
  // in the picture's pixels.  No event is sent.
  void FollowDrawableSize(int width, int height);
  // Tells the size in pixels of the picture the window really shows (false
  // when it cannot).  The renderer sets it; the window system asks it once a
  // frame, after the window's messages, and takes a size that differs from
  // the client size as the window's new size (client size, GUI display size
  // and a WindowResize event, as a size message would).  The window's own
  // size messages can miss a change: on X, once SDL has announced a full
  // screen that no window manager granted, a window manager that later
  // resizes the window to that size brings no size message at all.
  using DrawableSizeSource = std::function<bool(int& width, int& height)>;
  void SetDrawableSizeSource(DrawableSizeSource source) { m_DrawableSize = std::move(source); }

  bool IsFocused() const { return m_Focused; }
  bool IsInitialized() const { return m_Initialized; }
  bool AreFocusEventsEnabled() const { return m_FocusEventsEnabled; }
  void SetFocusEventsEnabled(bool enabled) { m_FocusEventsEnabled = enabled; }

  // The cursor's display counter (see Platform::Window::ShowCursor).
  int ShowCursor(bool show);

  // The platform window (null before Initialize) for the renderer.
  Platform::Window* GetPlatformWindow() const { return m_PlatformWindow.get(); }
  // Its native handle for the GPU layer (null before Initialize).
  void* GetNativeHandle() const;

  // The window procedure: drops real keyboard and mouse messages during
  // playback, hands everything else through the input pacer to the message
  // handler.
  Platform::LRESULT WindowProc(std::uint32_t message, Platform::WPARAM wParam,
                               Platform::LPARAM lParam);
  // What each message does (also called by the replay player).
  Platform::LRESULT MessageHandler(std::uint32_t message, Platform::WPARAM wParam,
                                   Platform::LPARAM lParam);
  // Drains the message queue through the window procedure.
  void PumpMessages();
  // Hands the key and button messages that the pacer holds back for the next
  // frame to the message handler now, and starts the pacing afresh (the
  // window lost the focus; tests start from a clean state).
  void FlushPacedInput();

private:
  void SendResize(int mode);
  // Takes the size the drawable size source tells when it differs from the
  // client size.
  void FollowRealSize();
  void SendFocus(bool inFocus);
  void SetGuiDisplaySize();
  void Close();
  // The message handler as the pacer's receiver.
  InputPacer::Handler PacedHandler();

  bool m_FocusEventsEnabled = true;
  int m_IconId = 0;
  bool m_Focused = true;
  std::string m_Title;
  int m_ClientWidth = kMinimumWidth;
  int m_ClientHeight = kMinimumHeight;
  float m_ScaleX = 1.0f;
  float m_ScaleY = 1.0f;
  bool m_Initialized = false;
  bool m_InSizeMove = false;
  int m_FrameWidth = 0;
  int m_FrameHeight = 0;
  int m_CursorCounter = 0;
  InputPacer m_Pacer;
  DrawableSizeSource m_DrawableSize;
  std::unique_ptr<Platform::MessageQueue> m_Queue;
  std::unique_ptr<Platform::Window> m_PlatformWindow;
};
