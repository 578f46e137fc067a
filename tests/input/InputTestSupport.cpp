/*
 * Registers the input types, brings up the shared window and drives it frame by frame while a log
 * records what the engine broadcasts. The fixture replaces the managers and empties leftover input
 * around each test, since the window and raw input are shared by all of them. In a frame the log
 * gets the frame number first, then the window's update sends events, and each receiver turns its
 * event into one line of text that tests query by text or frame.
 */
#include "InputTestSupport.h"

#include "app/TypeList.h"
#include "engine/GameStateManager.h"
#include "engine/TypeRecord.h"
#include "engine/WindowEvents.h"
#include "input/Automation.h"
#include "input/BoundInput.h"
#include "input/GamePadDisconnect.h"
#include "input/Gamepad.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "reflection/Registrar.h"
#include "reflection/TypeRegistry.h"

#include <unistd.h>

namespace InputTest
{
namespace
{
template <class T>
void RegisterIfUnnamed()
{
  Meta::Data& record = Meta::TypeOf<T>();
  // An empty name marks a record that nothing has registered yet, so repeated calls through
  // EnsureWindow leave named records alone.
  if (record.GetName().empty())
    Meta::Register<T>(record);
}
}

void RegisterTypes()
{
  Meta::InitializeTypes();
  RegisterIfUnnamed<::Window>();
  RegisterIfUnnamed<Automation>();
  RegisterIfUnnamed<BoundInput>();
  RegisterIfUnnamed<GamePadDisconnect>();
  RegisterIfUnnamed<Gamepad>();
  RegisterIfUnnamed<InputManager>();
}

void EnsureWindow()
{
  RegisterTypes();
  ::Window& window = ::Window::Get();
  if (!window.IsInitialized())
  {
    window.SetTitle("Emberhollow");
    window.Initialize();
  }
}

void EventLog::Listen(const std::string& name)
{
  // Connect is given the receiver's raw address, so each receiver has its own allocation: growing
  // m_Receivers moves the pointers, not the receivers.
  m_Receivers.push_back(std::make_unique<Receiver>(Receiver{this, name}));
  Engine::Manager::Get().GetEventManager().Connect(m_Receivers.back().get(), &Receiver::On, name);
}

void EventLog::ListenAll(const std::vector<std::string>& names)
{
  for (const std::string& name : names)
    Listen(name);
}

void EventLog::Receiver::On(Event* event)
{
  std::string text = name;
  if (const auto* input = dynamic_cast<const BoundInput*>(event))
  {
    // Only the two raw key events show their code in the text, such as "InputRawKeyDown 87" for W;
    // for other input events it is found through Last.
    if (name == "InputRawKeyDown" || name == "InputRawKeyUp")
      text += " " + std::to_string(input->m_Raw);
    Captured captured;
    captured.player = input->GetPlayerIndex();
    captured.moveX = input->m_Move.x;
    captured.moveY = input->m_Move.y;
    captured.aimX = input->m_Aim.x;
    captured.aimY = input->m_Aim.y;
    captured.raw = input->m_Raw;
    bool found = false;
    for (auto& last : log->m_Last)
      if (last.first == name)
      {
        last.second = captured;
        found = true;
      }
    if (!found)
      log->m_Last.emplace_back(name, captured);
  }
  else if (const auto* resize = dynamic_cast<const WindowResize*>(event))
    text += " " + std::to_string(resize->GetWidth()) + " " + std::to_string(resize->GetHeight()) +
            " " + std::to_string(static_cast<int>(resize->GetFullscreen()));
  else if (const auto* focus = dynamic_cast<const WindowFocus*>(event))
    text += focus->GetInFocus() ? " 1" : " 0";
  else if (const auto* lost = dynamic_cast<const GamePadDisconnect*>(event))
    text += " " + std::to_string(lost->m_ControllerIndex);
  // Runs whatever the event's class; one that matches no cast above is logged with its name alone.
  // The frame is read on arrival, so SetFrame must come before the update that sends the event.
  log->m_Entries.push_back(Entry{log->m_Frame, text});
}

std::vector<std::string> EventLog::Texts() const
{
  std::vector<std::string> texts;
  for (const Entry& entry : m_Entries)
    texts.push_back(entry.text);
  return texts;
}

std::vector<std::string> EventLog::TextsAt(int frame) const
{
  std::vector<std::string> texts;
  for (const Entry& entry : m_Entries)
    if (entry.frame == frame)
      texts.push_back(entry.text);
  return texts;
}

int EventLog::Count(const std::string& text) const
{
  int count = 0;
  for (const Entry& entry : m_Entries)
    count += entry.text == text ? 1 : 0;
  return count;
}

EventLog::Captured EventLog::Last(const std::string& name) const
{
  for (const auto& last : m_Last)
    if (last.first == name)
      return last.second;
  return Captured{};
}

void InputFixture::SetUp()
{
  Engine::Manager::Destroy();
  GameStateManager::Destroy();
  EnsureWindow();
  ::Window& window = ::Window::Get();
  InputRecorder::Get().Stop();
  InputManager::SetInputEnabledFlag(nullptr);
  window.SetFocusEventsEnabled(true);
  // Whatever earlier tests left in the queue goes now, then the window is focused.
  window.PumpMessages();
  window.FlushPacedInput();
  window.MessageHandler(Platform::WM_ACTIVATE, Platform::WA_ACTIVE, 0);
  // Comes after the pump and the flush, which may have delivered presses left by an earlier test.
  RawInput::Get().Reset();
  RawInput::Get().ReleaseHeldActions();
  inject = std::make_unique<Platform::InputInjector>(*window.GetPlatformWindow());
  frame = 0;
  log.SetFrame(0);
}

void InputFixture::TearDown()
{
  InputRecorder::Get().Stop();
  InputManager::SetInputEnabledFlag(nullptr);
  for (unsigned i = 0; i < Automation::kControllerCount; ++i)
  {
    Automation::SimulateInput(i, false);
    Automation::OverrideInput(i, false);
  }
  ::Window::Get().PumpMessages();
  ::Window::Get().FlushPacedInput();
  RawInput::Get().Reset();
  RawInput::Get().ReleaseHeldActions();
  // The managers are destroyed while log, a member of this fixture, still owns the receivers
  // connected to the event manager.
  Engine::Manager::Destroy();
  GameStateManager::Destroy();
}

void InputFixture::Frame(float dt)
{
  // Set before the update so that events sent during it carry this frame's number; the counter
  // grows afterwards, so the first call logs as frame 0.
  log.SetFrame(frame);
  ::Window::Get().Update(dt);
  ++frame;
}

void InputFixture::Frames(int count)
{
  for (int i = 0; i < count; ++i)
    Frame();
}

std::string TempPath(const std::string& name)
{
  // The process id keeps the files of test programs running side by side apart.
  return ::testing::TempDir() + "eh_window_" + std::to_string(::getpid()) + "_" + name;
}
}
