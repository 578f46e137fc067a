#pragma once
#include "engine/Component.h"
#include "graphics/UiWidget.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"
#include "ui/WidgetListEntry.h"

#include <string>
#include <vector>

class PivotTransform;
class Sprite;

// The component of a menu or HUD screen: a background (PivotTransform and
// Sprite) that creates its child widgets from the archetype names in
// "objects", makes its rectangle their reference area and places them again
// whenever the rectangle moves or resizes.  Disabling hides the background
// and the children's pictures and texts, disables child panels and switches
// the object's button graph off (enabling switches it on); destroying the
// form destroys its children.
class Form : public Component, public Graphics::UiWidget
{
public:
  Form() = default;
  ~Form() override;

  void Initialize() override;
  // A copy holds the settings only and creates its own children at its
  // Initialize (it never shares a live form's children).
  std::unique_ptr<Component> Clone() const override;
  // The list of child archetype names, each with its "Remove" button, and
  // "Add Object"; true when the list changed.
  bool DisplayToEditor() override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // Places the children again when the form's rectangle changed.
  void Update(float dt) override;
  virtual void SetDisabled(const bool& disabled);
  virtual bool IsDisabled() const { return m_disabled; }

  // A child of the name, else an object of the name inside a child panel.
  GameObject* GetGameObject(const std::string& name) const;
  // The child of the name that has a Panel.
  GameObject* GetPanel(const std::string& name) const;

  const std::vector<unsigned>& GetChildIds() const { return m_childIds; }

  std::vector<std::string> m_objects;

private:
  GameObject* Child(unsigned id) const;
  void PlaceChild(PivotTransform& child);

  bool m_disabled = false;
  std::vector<unsigned> m_childIds;
  // The ids of the children that carry a Panel, in creation order.
  std::vector<unsigned> m_childPanelIds;
  PivotTransform* m_transform = nullptr;
  Sprite* m_sprite = nullptr;
  Math::Point2D m_cachedPosition{0.0f, 0.0f};
  Math::Vector2D m_cachedSize{0.0f, 0.0f};
  Graphics::WidgetListEntry m_widgetEntry{Graphics::WidgetList::Forms};
};
