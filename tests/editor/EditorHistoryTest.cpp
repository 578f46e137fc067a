// The editor's undo history: recording, undo and redo, the Ctrl+Z / Ctrl+Y
// keys, and which sends reach it.
#include "editor/EditorEvent.h"
#include "editor/EditorSystem.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "input/RawInput.h"
#include "reflection/Data.h"
#include "rooms/RoomEditorHooks.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kEventName = "HistoryTestEdit";
constexpr int kCtrl = 0x11;
constexpr int kY = 0x59;
constexpr int kZ = 0x5A;

// What the test edits did, in order: "redo 2", "undo 1", "deleted 0".
std::vector<std::string>& Journal()
{
  static std::vector<std::string> journal;
  return journal;
}

// A record under the name only; records live for the whole run.
const Meta::Data& NamedRecord(const char* name)
{
  static std::deque<Meta::Data> records;
  records.emplace_back();
  records.back().Init(name, 0, nullptr, false, false);
  return records.back();
}

const Meta::Data& TestEditRecord()
{
  static const Meta::Data& record = NamedRecord(kEventName);
  return record;
}

class TestEdit : public EditorEvent
{
public:
  explicit TestEdit(int number) : m_Number(number) {}
  ~TestEdit() override { Journal().push_back("deleted " + std::to_string(m_Number)); }
  void Redo() override { Journal().push_back("redo " + std::to_string(m_Number)); }
  void Undo() override { Journal().push_back("undo " + std::to_string(m_Number)); }
  const Meta::Data* GetType() const override { return &TestEditRecord(); }

private:
  int m_Number;
};

class EditorHistoryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    static bool connected = false;
    if (!connected)
      EditorEvent::ConnectToHistory(kEventName);
    connected = true;
    History().Clear();
    Journal().clear();
  }
  void TearDown() override { History().Clear(); }

  static EditorHistory& History() { return EditorSystem::Get().GetHistory(); }

  static void Edit(int number) { EditorEvent::Send(std::make_unique<TestEdit>(number)); }

  // One frame of input: the keys down in it (all others up), then the rule.
  void Frame(std::vector<int> keysDown)
  {
    m_Input.Update();
    for (int code : {kCtrl, kY, kZ})
      m_Input.KeyUp(code);
    for (int code : keysDown)
      m_Input.KeyDown(code);
    History().ApplyUndoRedoKeys(m_Input);
  }

  RawInput m_Input;
};

TEST_F(EditorHistoryTest, ANewEditAfterUndosDropsTheUndoneEvents)
{
  Edit(0);
  Edit(1);
  Edit(2);
  EXPECT_EQ(History().GetSize(), 3u);
  EXPECT_EQ(History().GetCursor(), 2);
  // Recording never applies an event.
  EXPECT_TRUE(Journal().empty());

  Frame({kCtrl, kZ});
  Frame({});
  Frame({kCtrl, kZ});
  EXPECT_EQ(History().GetCursor(), 0);

  Edit(3);
  EXPECT_EQ(History().GetSize(), 2u);
  EXPECT_EQ(History().GetCursor(), 1);
  EXPECT_EQ(EditorSystem::Get().GetHistoryPosition(), 1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"undo 2", "undo 1", "deleted 1", "deleted 2"}));
}

TEST_F(EditorHistoryTest, EachPressUndoesOrRedoesOneEventAndHoldingDoesNotRepeat)
{
  Edit(0);
  Edit(1);
  Frame({kCtrl, kZ});
  Frame({kCtrl, kZ}); // held: not triggered again
  Frame({kCtrl});
  Frame({kCtrl, kZ});
  EXPECT_EQ(History().GetCursor(), -1);
  Frame({kCtrl});
  Frame({kCtrl, kZ}); // nothing applied: nothing happens
  EXPECT_EQ(History().GetSize(), 2u);
  Frame({kCtrl});
  Frame({kCtrl, kY});
  EXPECT_EQ(History().GetCursor(), 0);
  Frame({kCtrl});
  Frame({kCtrl, kY});
  Frame({kCtrl});
  Frame({kCtrl, kY}); // nothing undone: nothing happens
  EXPECT_EQ(History().GetCursor(), 1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"undo 1", "undo 0", "redo 0", "redo 1"}));
}

TEST_F(EditorHistoryTest, ZAndYTogetherOnlyUndo)
{
  Frame({kCtrl, kZ, kY}); // empty history: nothing at all
  EXPECT_EQ(History().GetCursor(), -1);
  Frame({});

  Edit(0);
  Edit(1);
  Frame({kCtrl, kZ});
  Frame({kCtrl});
  Frame({kCtrl, kZ, kY});
  EXPECT_EQ(History().GetCursor(), -1);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"undo 1", "undo 0"}));
}

TEST_F(EditorHistoryTest, CtrlMustBeDownWhenZGoesDown)
{
  Edit(0);
  Frame({kZ});
  Frame({kZ, kCtrl}); // Z held, then Ctrl: Z is not triggered
  EXPECT_EQ(History().GetCursor(), 0);
  Frame({});
  Frame({kCtrl, kZ}); // both in the same frame: undoes
  EXPECT_EQ(History().GetCursor(), -1);
}

TEST_F(EditorHistoryTest, OnlyEventsOnTheEngineDispatcherAreRecorded)
{
  Engine::Space* space = Engine::SpaceManager::Get().GetSpace(0);
  ASSERT_NE(space, nullptr);
  TestEdit toSpace(7);
  space->GetEventManager().SendEvent(kEventName, &toSpace);
  EXPECT_EQ(History().GetSize(), 0u);

  // A broadcast reaches the engine's dispatcher and is recorded once.
  EditorEvent::Broadcast(std::make_unique<TestEdit>(8));
  EXPECT_EQ(History().GetSize(), 1u);
  EXPECT_EQ(History().GetCursor(), 0);
}

TEST_F(EditorHistoryTest, EventsNobodyRecordsAreDeletedNotLeaked)
{
  class Unheard : public TestEdit
  {
  public:
    Unheard() : TestEdit(9) {}
    const Meta::Data* GetType() const override
    {
      static const Meta::Data& record = NamedRecord("HistoryTestUnheard");
      return &record;
    }
  };
  EditorEvent::Send(std::make_unique<Unheard>());
  EXPECT_EQ(History().GetSize(), 0u);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"deleted 9"}));
}

TEST_F(EditorHistoryTest, ClearingEmptiesTheHistoryAndUndoThenDoesNothing)
{
  Edit(0);
  Edit(1);
  // The room manager clears it when the current room changes.
  RoomEditorHooks::Installed().ClearHistory();
  EXPECT_EQ(History().GetSize(), 0u);
  EXPECT_EQ(History().GetCursor(), -1);
  Frame({kCtrl, kZ});
  EXPECT_EQ(Journal(), (std::vector<std::string>{"deleted 0", "deleted 1"}));
}
}
