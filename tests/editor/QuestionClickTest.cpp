// Clicks on the buttons of the editor's questions ("Unsaved changes" before
// the game ends, "Room file changed" when a room's file changes on disk)
// through the game's window, as the platform delivers them: the pointer
// reaching the button frames before the press or in the frame of it, a
// click shorter than a frame, slow frames, the pointer moving on right
// after the click, and a right click elsewhere just before it.  Every
// click acts: "Save" saves and quits, "Discard" quits without saving,
// "Stay" goes on, "Keep Changes" keeps the room as it is and "Load File"
// reads the file.
#include "EditorTestSupport.h"

#include "editor/ReloadQuestion.h"
#include "engine/GameObject.h"
#include "engine/GameStateManager.h"
#include "engine/Transform.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "platform/InputInjection.h"
#include "platform/WindowMessages.h"
#include "rooms/Room.h"
#include "support/GuiItems.h"
#include "support/TestFiles.h"

#include <imgui_internal.h>

#include <cmath>
#include <string>

namespace EditorTest
{
namespace
{
using TestSupport::GuiItem;

// The steps of one click, in their order: "M" the pointer comes to the
// button, "D" the left button goes down, "U" up, "d" and "u" the right
// button, "A" the pointer moves away over the level, "N" on over another
// button of the question; a frame of a sixtieth of a second ends at each
// "|", a slow one of 0.3 s at each "/".
struct Timing
{
  const char* name;
  const char* steps;
};
const Timing kTimings[] = {
  {"pointer, press and release each in a frame of its own", "M|D|U|"},
  {"pointer reaching the button in the frame of the press", "MD|U|"},
  {"pointer 0.15 s ahead of the press", "M|||||||||D|U|"},
  {"a click shorter than a frame, the pointer arriving in it", "MDU|"},
  {"a click shorter than a frame, the pointer 0.15 s ahead", "M|||||||||DU|"},
  {"slow frames", "M/D/U/"},
  {"slow frames, the pointer arriving in the frame of the press", "MD/U/"},
  {"a click within one slow frame, the pointer 0.15 s ahead in it", "M/DU/"},
  {"a click within one slow frame, the pointer arriving in it", "MDU/"},
  {"the pointer moving on right after a click within a frame", "MDUA|"},
  {"the pointer moving on right after a click within a slow frame", "MDUA/"},
  {"the pointer moving on right after the release", "MD|UA|"},
  {"the pointer moving on over another button right after a click", "MDUN/"},
  {"a right click over the level just before, within the frame", "AduMDU|"},
  {"a right click over the level just before, within a slow frame", "AduMDU/"},
};

// A button of a question, and another button of it that the pointer may
// pass over next.
struct Answer
{
  const char* button;
  const char* other;
};

// Where the pointer waits between clicks: over the level, beside the
// question.
constexpr int kParkX = 520;
constexpr int kParkY = 560;

class QuestionClicks : public CatalogueFixture
{
protected:
  QuestionClicks() : CatalogueFixture(std::string(EMBERHOLLOW_TEST_DIR) + "/Workshop") {}

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(CatalogueFixture::SetUp());
    m_Inject = StartWindowInput();
    ::Window::Get().MessageHandler(Platform::WM_ACTIVATE, Platform::WA_ACTIVE, 0);
    RawInput::Get().Reset();
    // The game window's smallest size.
    ImGui::GetIO().DisplaySize = ImVec2(1024.0f, 576.0f);
    Rooms().SetCurrentRoom("Entrance");
    EditorSystem::Get().RestoreEditorWindows();
    Frame(kFrame);
  }
  void TearDown() override
  {
    EndWindowInput();
    RawInput::Get().ClearKeyStates();
    m_Inject.reset();
    EditorSystem::Get().GetObjectEditor()->SetCurrentObject(nullptr, ObjectType::None);
    GameStateManager::Destroy();
    CatalogueFixture::TearDown();
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  static constexpr float kSlowFrame = 0.3f;

  // One frame of the editor's state through the game's window, `dt` long.
  static void Frame(float dt)
  {
    ::Window::Get().Update(dt);
    EditorSystem::Get().Update(dt);
    RoomManager::UpdateCurrentRoom();
    ImGui::Render();
  }
  static Room& Current() { return *Rooms().GetCurrentRoom(); }
  static bool Unsaved() { return !Rooms().GetUnsavedRooms().empty(); }
  // A change of the room that its file does not hold.
  static void ChangeTheRoom()
  {
    Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x += 1.0f;
  }
  static bool Quitting() { return GameStateManager::GetNext() == GameStateManager::Quit; }

  // Plays the timing's steps on the answer's button of the question of the
  // title (found where the question shows it), then lets the frames go on
  // until every held message has arrived.
  void ClickWith(const char* title, const char* id, const Answer& answer, const Timing& timing)
  {
    ImRect button;
    ImRect other;
    ASSERT_TRUE(GuiItem(title, {id, answer.button}).Find([] { Frame(kFrame); }, button));
    ASSERT_TRUE(GuiItem(title, {id, answer.other}).Find([] { Frame(kFrame); }, other));
    const auto moveTo = [this](const ImRect& rect) {
      m_Inject->MouseMove(static_cast<int>(std::lround(rect.GetCenter().x)),
                          static_cast<int>(std::lround(rect.GetCenter().y)));
    };
    for (const char* step = timing.steps; *step; ++step)
      switch (*step)
      {
      case 'M': moveTo(button); break;
      case 'N': moveTo(other); break;
      case 'A': m_Inject->MouseMove(kParkX, kParkY); break;
      case 'D': m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Left); break;
      case 'U': m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Left); break;
      case 'd': m_Inject->MouseButtonDown(Platform::InputInjector::MouseButton::Right); break;
      case 'u': m_Inject->MouseButtonUp(Platform::InputInjector::MouseButton::Right); break;
      case '|': Frame(kFrame); break;
      default: Frame(kSlowFrame); break;
      }
    for (int frame = 0; frame < 4; ++frame)
      Frame(kFrame);
    m_Inject->MouseMove(kParkX, kParkY);
    Frame(kFrame);
  }

  std::unique_ptr<Platform::InputInjector> m_Inject;
};
}

TEST_F(QuestionClicks, EveryClickOnAButtonOfTheQuitQuestionActs)
{
  const EditorQuestion::CanAskScope canAsk(true);
  QuitQuestion& question = EditorSystem::Get().GetQuitQuestion();
  const std::string stored = TestSupport::ReadFile(RoomPath("Entrance"));
  // Stay after Save: a click on "Save" taken for one on "Stay" would close
  // the question without saving or quitting.
  const Answer answers[] = {{"Save", "Stay"}, {"Discard", "Save"}, {"Stay", "Discard"}};
  for (const Answer& answer : answers)
    for (const Timing& timing : kTimings)
    {
      SCOPED_TRACE(std::string(answer.button) + ", " + timing.name);
      GameStateManager::Destroy();
      GameStateManager::Get().AddGameState("Level");
      ChangeTheRoom();
      ASSERT_FALSE(question.MayQuit(true));
      Frame(kFrame);
      ASSERT_NO_FATAL_FAILURE(ClickWith(QuitQuestion::kTitle, "QuitQuestion", answer, timing));

      EXPECT_FALSE(question.IsOpen());
      const std::string answered = answer.button;
      EXPECT_EQ(Quitting(), answered != "Stay");
      EXPECT_EQ(Unsaved(), answered != "Save");
      if (answered == "Save")
        EXPECT_NE(TestSupport::ReadFile(RoomPath("Entrance")), stored);
      // The end answered is taken (Save and Discard), or the question is
      // put away (Stay).
      if (question.IsOpen())
        question.AnswerStay();
      if (Quitting())
        EXPECT_TRUE(question.MayQuit(true));
    }
}

TEST_F(QuestionClicks, EveryClickOnAButtonOfTheRoomFileQuestionActs)
{
  const EditorQuestion::CanAskScope canAsk(true);
  ReloadQuestion& question = EditorSystem::Get().GetReloadQuestion();
  const Answer answers[] = {{"Keep Changes", "Load File"}, {"Load File", "Keep Changes"}};
  for (const Answer& answer : answers)
    for (const Timing& timing : kTimings)
    {
      SCOPED_TRACE(std::string(answer.button) + ", " + timing.name);
      ChangeTheRoom();
      const float changed = Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x;
      question.Ask("Entrance", RoomPath("Entrance"));
      Frame(kFrame);
      ASSERT_TRUE(question.IsOpen());
      ASSERT_NO_FATAL_FAILURE(ClickWith(ReloadQuestion::kTitle, "ReloadQuestion", answer, timing));

      EXPECT_FALSE(question.IsOpen());
      const bool keep = std::string(answer.button) == "Keep Changes";
      EXPECT_EQ(Unsaved(), keep);
      EXPECT_EQ(Current().GetGameObject(0)->GetComponent<Transform>()->m_Position.x == changed,
                keep);
      if (question.IsOpen())
        question.AnswerKeep();
    }
}
}
