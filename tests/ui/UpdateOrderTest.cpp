// The graphics space's 2D update: widgets by list, then renderables by
// ZOrder and object id, also after a window resize (frame time 0).
#include "UiTestSupport.h"

#include "graphics/GraphicsSpace.h"
#include "graphics/UiWidget.h"
#include "reflection/TypeOf.h"

#include <string>
#include <vector>

namespace
{
using namespace UiTest;
using Graphics::WidgetList;

// One log shared by the widgets and renderables, so their relative order shows in a single list.
// It outlives a test, hence the clearing before each recorded walk.
std::vector<std::string>& Journal()
{
  static std::vector<std::string> journal;
  return journal;
}

class RecordingWidget : public Graphics::UiWidget
{
public:
  explicit RecordingWidget(std::string name) : m_Name(std::move(name)) {}
  void Update(float dt) override
  {
    // The suffix is the frame time in sixtieths of a second, cut to an integer: 1/60 gives "@1"
    // and a frame time of 0 gives "@0".
    Journal().push_back(m_Name + "@" + std::to_string(static_cast<int>(dt * 60)));
  }

private:
  std::string m_Name;
};

class RecordingRenderable : public Renderable
{
public:
  explicit RecordingRenderable(std::string name) : m_Name(std::move(name)) {}
  std::unique_ptr<Component> Clone() const override
  {
    // Carries over the name alone; ZOrder and visibility are left at a new object's values.
    return std::make_unique<RecordingRenderable>(m_Name);
  }
  // Reports the base class's type, so type lookups treat the recorder as a Renderable.
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Renderable>(); }
  void Initialize() override { FileInSpace(); }
  void Uninitialize() override { RemoveFromSpace(); }
  void SetVisible(const bool& visible) override { StoreVisible(visible); }
  void Update(float dt) override
  {
    Journal().push_back(m_Name + "@" + std::to_string(static_cast<int>(dt * 60)));
  }
  void Draw() override {}

private:
  std::string m_Name;
};

GameObject* AddRecording(Engine::Space& space, const std::string& name, float zOrder)
{
  auto object = std::make_unique<GameObject>();
  auto renderable = std::make_unique<RecordingRenderable>(name);
  // Must come before AddObject, whose initialisation files the renderable in the space.
  renderable->SetZOrder(zOrder);
  object->AddComponentUninitialized(std::move(renderable));
  return space.AddObject(std::move(object), true);
}

TEST(UpdateOrder, WidgetListsInTheirOrderThenRenderablesByZOrderAndId)
{
  PrepareInterfaceEnvironment();
  auto hud = MakeSpace(1);
  Graphics::GraphicsSpace& graphics = *hud->GetSystem<Graphics::GraphicsSpace>();
  RecordingWidget slider("slider"), button("button"), panel("panel"), form("form"), drag1("drag1"),
    drag2("drag2");
  // The lists are filled in a different order from the one expected, so a walk in order of adding
  // would fail. Within Draggables, drag1 still precedes drag2.
  graphics.AddWidget(WidgetList::Sliders, &slider);
  graphics.AddWidget(WidgetList::Buttons, &button);
  graphics.AddWidget(WidgetList::Draggables, &drag1);
  graphics.AddWidget(WidgetList::Panels, &panel);
  graphics.AddWidget(WidgetList::Forms, &form);
  graphics.AddWidget(WidgetList::Draggables, &drag2);
  // A second entry for the same button is kept, so it updates twice in one walk.
  graphics.AddWidget(WidgetList::Buttons, &button);
  // Added first but expected last, because ZOrder outranks the object id. The two at 1.0 tie and
  // come out in the order they were added.
  AddRecording(*hud, "z2", 2.0f);
  AddRecording(*hud, "z1-first", 1.0f);
  AddRecording(*hud, "z1-second", 1.0f);

  Journal().clear();
  graphics.Update(1.0f / 60.0f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"drag1@1", "drag2@1", "form@1", "panel@1",
                                                 "button@1", "button@1", "slider@1", "z1-first@1",
                                                 "z1-second@1", "z2@1"}));

  // Removal takes every entry (a form leaves once); a resize runs the same
  // walk with frame time 0.
  graphics.RemoveWidget(WidgetList::Buttons, &button);
  // The form is now listed twice and RemoveFirstWidget takes one entry, so "form@0" appears once
  // below. The single RemoveWidget call took both button entries, so no button appears.
  graphics.AddWidget(WidgetList::Forms, &form);
  graphics.RemoveFirstWidget(WidgetList::Forms, &form);
  Journal().clear();
  graphics.UpdateUI(0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"drag1@0", "drag2@0", "form@0", "panel@0",
                                                 "slider@0", "z1-first@0", "z1-second@0", "z2@0"}));
}
}
