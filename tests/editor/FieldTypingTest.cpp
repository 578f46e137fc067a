// Typing into an editor number field through the window's own messages, the
// keys arriving as a quick hand or a typing tool sends them: several within
// one frame, a digit right after Ctrl+A, Return right after the last digit.
// Every key reaches the field as typed, whatever frame it falls into.  And
// dragging a colour field's red component, the drag made as a quick hand or
// a slow frame delivers it: the value ends where the button was released.
#include "editor/EditorGui.h"
#include "input/GuiInput.h"
#include "input/GuiInternals.h"
#include "input/RawInput.h"
#include "input/Window.h"
#include "math/Color.h"
#include "platform/InputInjection.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "reflection/ValueEdit.h"
#include "support/GuiContext.h"
#include "support/PointerSteps.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCtrl = Platform::VK_CONTROL;
constexpr int kReturn = Platform::VK_RETURN;

// An editor field in a GUI window of its own, fed by the game's window.
class WindowField : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ::Window& window = ::Window::Get();
    if (!window.IsInitialized())
    {
      window.SetTitle("Emberhollow");
      window.Initialize();
    }
    StartGui();
    window.PumpMessages();
    window.FlushPacedInput();
    window.MessageHandler(Platform::WM_ACTIVATE, Platform::WA_ACTIVE, 0);
    RawInput::Get().Reset();
    m_Inject = std::make_unique<Platform::InputInjector>(*window.GetPlatformWindow());
  }
  void TearDown() override
  {
    ::Window::Get().PumpMessages();
    ::Window::Get().FlushPacedInput();
    RawInput::Get().ClearKeyStates();
    m_Gui.reset();
  }
  // A fresh GUI (nothing it kept from earlier clicks).
  void StartGui()
  {
    m_Gui.reset();
    m_Gui = std::make_unique<TestSupport::GuiContext>();
    GuiInput::SetKeyMap();
  }
  // The field, drawn at the window's top-left corner.
  virtual void DrawField() = 0;

public:
  // One engine frame as far as the field goes, `dt` long: the window's step
  // (input, held and new messages, modifiers), then the editor's GUI frame
  // with the field, ended as the renderer ends it.
  void Frame(float dt = 1.0f / 60.0f)
  {
    ::Window::Get().Update(dt);
    ASSERT_TRUE(EditorGui::NewFrame(dt));
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(400.0f, 200.0f));
    ImGui::Begin("Field");
    m_Corner = ImGui::GetCursorScreenPos();
    DrawField();
    ImGui::End();
    ImGui::Render();
  }

  std::unique_ptr<TestSupport::GuiContext> m_Gui;
  std::unique_ptr<Platform::InputInjector> m_Inject;
  // The top-left corner of the field in the last frame.
  ImVec2 m_Corner;
};

class FieldTyping : public WindowField
{
protected:
  void DrawField() override
  {
    if (m_Focus)
      ImGui::SetKeyboardFocusHere();
    m_Focus = false;
    EditorGui::InputFloat("Value", &m_Value);
  }

public:
  // The field in use, its text all selected (as a click on it leaves it).
  void EnterField()
  {
    m_Focus = true;
    Frame();
    Frame();
    ASSERT_NE(GuiInternals::ActiveItem(), 0u);
  }

  // A key as a typing tool sends it: down, its character, up.
  void Type(int key, const std::string& text)
  {
    m_Inject->KeyDown(key);
    m_Inject->Text(text);
    m_Inject->KeyUp(key);
  }
  void CtrlA()
  {
    m_Inject->KeyDown(kCtrl);
    m_Inject->KeyPress('A');
    m_Inject->KeyUp(kCtrl);
  }

  float m_Value = 7.0f;
  bool m_Focus = false;
};

class FieldDrag : public WindowField
{
protected:
  void DrawField() override { Meta::Widgets::EditColor("Tint", m_Color); }

  Math::Color m_Color{0.0f, 0.0f, 0.0f, 1.0f};
};

}

TEST_F(FieldTyping, EveryKeyOfAnEntryReachesTheFieldWhateverFrameItFallsInto)
{
  using Step = std::function<void(FieldTyping&)>;
  const Step ctrlA = [](FieldTyping& t) { t.CtrlA(); };
  const Step ctrlDownA = [](FieldTyping& t) {
    t.m_Inject->KeyDown(kCtrl);
    t.m_Inject->KeyDown('A');
  };
  const Step upACtrl = [](FieldTyping& t) {
    t.m_Inject->KeyUp('A');
    t.m_Inject->KeyUp(kCtrl);
  };
  const Step two = [](FieldTyping& t) { t.Type('2', "2"); };
  const Step point = [](FieldTyping& t) { t.Type(Platform::VK_OEM_PERIOD, "."); };
  const Step five = [](FieldTyping& t) { t.Type('5', "5"); };
  const Step enter = [](FieldTyping& t) { t.m_Inject->KeyPress(kReturn); };
  const auto both = [](Step a, Step b) {
    return [a, b](FieldTyping& t) {
      a(t);
      b(t);
    };
  };
  struct Case
  {
    const char* name;
    std::vector<Step> frames;
  };
  const std::vector<Case> cases = {
    {"one key a frame", {ctrlA, two, point, five, enter}},
    {"the digit in the frame after Ctrl's release", {ctrlDownA, upACtrl, two, point, five, enter}},
    {"the digit in the frame of Ctrl's release",
     {ctrlDownA, both(upACtrl, two), point, five, enter}},
    {"the digit in the frame of Ctrl+A", {both(ctrlA, two), point, five, enter}},
    {"Return in the frame of the last digit", {ctrlA, two, point, both(five, enter)}},
    {"the whole entry in one frame", {[=](FieldTyping& t) {
       ctrlA(t);
       two(t);
       point(t);
       five(t);
       enter(t);
     }}},
  };
  for (const Case& entry : cases)
  {
    m_Value = 7.0f;
    ASSERT_NO_FATAL_FAILURE(EnterField()) << entry.name;
    for (const Step& step : entry.frames)
    {
      step(*this);
      Frame();
    }
    // Keys held back for later frames arrive.
    for (int frame = 0; frame < 4; ++frame)
      Frame();
    EXPECT_FLOAT_EQ(m_Value, 2.5f) << entry.name;
    // Return left the field.
    EXPECT_EQ(GuiInternals::ActiveItem(), 0u) << entry.name;
  }
}

TEST_F(FieldDrag, ADragOfAFieldEndsWhereReleasedHoweverQuick)
{
  // From the red component 10, then 40 pixels to the right.
  for (const TestSupport::NamedSteps& c : TestSupport::QuickDrags())
  {
    // So that the drags are no double click.
    StartGui();
    m_Color = Math::Color(0.0f, 0.0f, 0.0f, 1.0f);
    Frame();
    const float x = m_Corner.x + 10.0f;
    const float y = m_Corner.y + ImGui::GetFrameHeight() * 0.5f;
    TestSupport::PlayPointerSteps(*m_Inject, c.steps, {{x, y}, {x + 10.0f, y}, {x + 40.0f, y}},
                                  [this](char step) { Frame(step == '/' ? 0.3f : 1.0f / 60.0f); });
    for (int frame = 0; frame < 4; ++frame)
      Frame();
    // One step of 255 per pixel.
    EXPECT_FLOAT_EQ(m_Color.r, 40.0f / 255.0f) << c.name;
    EXPECT_FLOAT_EQ(m_Color.g, 0.0f) << c.name;
  }
}
