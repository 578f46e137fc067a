#pragma once
// Shared set-up of the window and input tests: the window system initialised
// once on the offscreen driver, a log of the events the engine broadcasts,
// and frame stepping.
#include "engine/Event.h"
#include "engine/Manager.h"
#include "platform/InputInjection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InputTest
{
// Names of the records of the input classes, registered for the tests when
// the program's registry has not named them yet.
void RegisterTypes();

// Creates the window system once (window, message queue, input manager).
void EnsureWindow();

// Records the events sent under chosen names through the engine's event
// manager, each with the frame number at which it arrived.
class EventLog
{
public:
  struct Entry
  {
    int frame;
    std::string text;
  };

  // Listens to a name; `text` of an entry is the name, followed for input
  // events by the raw code (raw key events) or nothing, for WindowResize by
  // width, height and mode, for WindowFocus by 0 or 1.
  void Listen(const std::string& name);
  void ListenAll(const std::vector<std::string>& names);

  void SetFrame(int frame) { m_Frame = frame; }
  int GetFrame() const { return m_Frame; }
  const std::vector<Entry>& Entries() const { return m_Entries; }
  std::vector<std::string> Texts() const;
  std::vector<std::string> TextsAt(int frame) const;
  int Count(const std::string& text) const;
  void Clear() { m_Entries.clear(); }

  // Every input event carries a BoundInput: the last one seen per name.
  struct Captured
  {
    int player = -1;
    float moveX = 0, moveY = 0, aimX = 0, aimY = 0;
    int raw = 0;
  };
  Captured Last(const std::string& name) const;

private:
  struct Receiver
  {
    EventLog* log;
    std::string name;
    void On(Event* event);
  };
  std::vector<std::unique_ptr<Receiver>> m_Receivers;
  std::vector<Entry> m_Entries;
  std::vector<std::pair<std::string, Captured>> m_Last;
  int m_Frame = 0;
};

// The usual fixture: a fresh engine manager and game-state manager, the
// window focused, input enabled, the recorder off, all keys up.
class InputFixture : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  // One frame of the window system (input step, replay, messages, recorder).
  void Frame(float dt = 1.0f / 60.0f);
  void Frames(int count);

  std::unique_ptr<Platform::InputInjector> inject;
  EventLog log;
  int frame = 0;
};

std::string TempPath(const std::string& name);
}
