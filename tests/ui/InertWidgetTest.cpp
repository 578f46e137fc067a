// Interface components whose archetype lacks what they need (a
// PivotTransform, a button's Sprite, a slider's part archetype, a child
// that cannot be placed): an ERROR that names the object, its archetype's
// file and the line, never a FATAL, and a component that stays inert and
// safe in every later call: frames, drawing, its editor panel, whatever
// scripts reach of it and its end.
#include "UiTestSupport.h"

#include "engine/ArchetypeManager.h"
#include "engine/Component.h"
#include "reflection/Any.h"
#include "reflection/Data.h"
#include "reflection/Method.h"
#include "reflection/Property.h"
#include "support/GuiContext.h"
#include "support/TestFiles.h"
#include "ui/D2DGraphics.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace UiTest;

// Every exposed property read (and written back where it can be) and every
// exposed method without arguments called, as a script may do.
void TouchScriptSurface(Component& component)
{
  Meta::Data* type = const_cast<Meta::Data*>(component.GetType());
  for (const auto& [name, property] : type->GetProperties())
  {
    if (!property->IsExposed())
      continue;
    const Any value = property->Get(&component);
    if (property->HasSetter() && !value.IsEmpty())
      property->Set(&component, value.GetAddress());
  }
  for (const auto& [name, method] : type->GetMethods())
    if (method->IsExposed() && method->GetParameterCount() == 0)
      method->Invoke(AnyRef(type, &component));
}

class InertWidgets : public TestSupport::HudTest
{
protected:
  void SetUp() override
  {
    HudTest::SetUp();
    Graphics::D2DGraphics& renderer = Graphics::D2DGraphics::Get();
    if (!renderer.GetRenderTarget())
      renderer.CreateDeviceDependentResources();
  }

  // Loads the archetype file "<name>.txt" of the text; its path.
  std::string Archetype(const std::string& name, const std::string& text)
  {
    const std::string path = m_Folder.Write(name + ".txt", text);
    CaptureLog([&] { Engine::ArchetypeManager::Get().ReloadArchetype(path); });
    return path;
  }

  TestSupport::TemporaryFolder m_Folder{"eh-ui-inert"};
  TestSupport::GuiContext m_Gui;
};

TEST_F(InertWidgets, AComponentMissingWhatItNeedsIsAnErrorNamingItsFileAndStaysInert)
{
  // A child for the containers below: an object without a PivotTransform.
  const std::string childPath = Archetype("InertChild", "Sprite\n{\n}\n");
  // A slider whose knob is that child.
  const char* const knobSlider =
    "PivotTransform\n{\n  scale { 200 20 }\n}\nSlider\n{\n  knobName \"InertChild\"\n}\n";
  const struct
  {
    const char* name;
    const char* text;
    const char* report;
    const char* place; // after the object's name and its file
  } cases[] = {
    {"InertText", "Text\n{\n  Text \"Hello\"\n}\n",
     "Text does not have a PivotTransform; the text is not drawn.", "\nLine: 1"},
    {"InertSprite", "// a picture without a place\nSprite\n{\n}\n",
     "Sprite does not have a PivotTransform; the sprite is not drawn.", "\nLine: 2"},
    {"InertButtonPlace", "Sprite\n{\n}\nButton\n{\n}\n",
     "Button does not have a PivotTransform; the pointer never reaches it.", "\nLine: 4"},
    {"InertButtonFace", "PivotTransform\n{\n}\nButton\n{\n}\n",
     "Button does not have SpriteHUD component; the button does nothing.", "\nLine: 4"},
    {"InertDraggable", "Draggable\n{\n}\n",
     "Draggable does not have a PivotTransform; it cannot be dragged.", "\nLine: 1"},
    {"InertForm", "Sprite\n{\n}\nForm\n{\n  objects\n  {\n    \"InertChild\"\n  }\n}\n",
     "Form does not have a PivotTransform; the form stays empty.", "\nLine: 4"},
    {"InertFormFace", "PivotTransform\n{\n}\nForm\n{\n}\n",
     "Form does not have a Sprite: InertFormFace", "\nLine: 4"},
    {"InertPanel", "Panel\n{\n  Objects\n  {\n    \"InertChild\"\n  }\n}\n",
     "Panel does not have a PivotTransform; the panel stays empty.", "\nLine: 1"},
    {"InertSlider", "Slider\n{\n  knobName \"InertChild\"\n}\n",
     "Slider does not have a PivotTransform; the slider is not built.", "\nLine: 1"},
    {"InertSliderKnob",
     "PivotTransform\n{\n  scale { 200 20 }\n}\nSlider\n{\n  startCapName \"InertChild\"\n"
     "  knobName \"NoSuchKnob\"\n}\n",
     "Slider: no archetype named \"NoSuchKnob\" for the knob; the slider is built without it.",
     "\nLine: 8"},
    // The child, not the container, is named with its own file.
    {"InertFormChild",
     "PivotTransform\n{\n}\nSprite\n{\n}\nForm\n{\n  objects\n  {\n    \"InertChild\"\n  }\n}\n",
     "Object in a form does not have a PivotTransform; it is not placed.\nForm: InertFormChild",
     nullptr},
    {"InertPanelChild",
     "PivotTransform\n{\n}\nPanel\n{\n  auto true\n  Objects\n  {\n    \"InertChild\"\n  }\n}\n",
     "Object in a panel does not have a PivotTransform; it is not placed.\nPanel: InertPanelChild",
     nullptr},
    {"InertSliderPart",
     "PivotTransform\n{\n  scale { 200 20 }\n}\nSlider\n{\n  startCapName \"InertChild\"\n}\n",
     "Start cap: InertChild does not have a PivotTransform; it is not placed.", nullptr},
    // The knob's reports name the knob.
    {"InertSliderKnobPlace", knobSlider,
     "Knob: InertChild does not have a PivotTransform; it is not placed.", nullptr},
    {"InertSliderKnobButton", knobSlider, "Knob: InertChild does not have a Button component.",
     nullptr},
    {"InertSliderKnobDrag", knobSlider,
     "Knob: InertChild does not have a Draggable component; the slider does not move.", nullptr},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = Archetype(c.name, c.text);
    const unsigned id = Engine::ArchetypeManager::Find(c.name);
    ASSERT_NE(id, 0u);
    GameObject* object = nullptr;
    const std::string report = CaptureLog([&] { object = hud->CreateObject(id); });
    ASSERT_NE(object, nullptr);
    const std::string expected =
      c.place ? std::string(c.report) + "\nObject: " + c.name + "\nFile: " + path + c.place
              : std::string(c.report) + "\nObject: InertChild\nFile: " + childPath;
    EXPECT_NE(report.find("[ERROR] " + expected + "\n"), std::string::npos) << report;

    // Later calls find nothing to fail on.
    std::string later = CaptureLog([&] {
      for (int frame = 0; frame < 3; ++frame)
      {
        SetMouse(Math::Point2D(10.0f + frame, 10.0f), frame == 1);
        for (int list = 0; list < static_cast<int>(Graphics::WidgetList::Count); ++list)
          UpdateWidgets(static_cast<Graphics::WidgetList>(list));
        DrawFrame({hud});
      }
      for (Component* component : object->GetComponents())
      {
        TestSupport::GuiContext::WindowFrame("Inert", 0,
                                             [&] { return component->DisplayToEditor(); });
        TouchScriptSurface(*component);
      }
      DrawFrame({hud});
      hud->DestroyObject(object);
      hud->GarbageCollectObjects();
    });
    EXPECT_EQ(report.find("[FATAL]"), std::string::npos) << report;
    EXPECT_EQ(later.find("[FATAL]"), std::string::npos) << later;
  }
}
}

namespace
{
// Reproducer: each widget checked for its PivotTransform in words of its
// own, and the line was found by reading the archetype's file again at the
// report, so a file changed or removed since its read gave a wrong line or
// none.  Every widget's report now has one wording and names the line the
// reader took the component from.
TEST_F(InertWidgets, AWidgetWithoutItsPivotTransformIsReportedInOneWordingAtTheLineItWasReadFrom)
{
  const struct
  {
    const char* type;
    const char* without;
  } cases[] = {
    {"Text", "the text is not drawn"},          {"Sprite", "the sprite is not drawn"},
    {"Button", "the pointer never reaches it"}, {"Draggable", "it cannot be dragged"},
    {"Form", "the form stays empty"},           {"Panel", "the panel stays empty"},
    {"Slider", "the slider is not built"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.type);
    const std::string name = std::string("Unplaced") + c.type;
    const std::string path =
      Archetype(name, std::string("// a widget without its place\n\n") + c.type + "\n{\n}\n");
    const unsigned id = Engine::ArchetypeManager::Find(name);
    ASSERT_NE(id, 0u);
    // The file changes (its lines move), then goes away, without a read.
    m_Folder.Write(name + ".txt", std::string("\n\n\n\n\n") + c.type + "\n{\n}\n");
    std::filesystem::remove(path);

    GameObject* object = nullptr;
    const std::string report = CaptureLog([&] { object = hud->CreateObject(id); });
    ASSERT_NE(object, nullptr);
    EXPECT_NE(report.find(std::string("[ERROR] ") + c.type + " does not have a PivotTransform; " +
                          c.without + ".\nObject: " + name + "\nFile: " + path + "\nLine: 3\n"),
              std::string::npos)
      << report;
    hud->DestroyObject(object);
    hud->GarbageCollectObjects();
  }
}
}
