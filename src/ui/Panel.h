#pragma once
#include "engine/Component.h"
#include "graphics/UiWidget.h"
#include "math/Point2D.h"
#include "math/Vector2D.h"
#include "ui/WidgetListEntry.h"

#include <string>
#include <vector>

class PivotTransform;

// A container of interface widgets.  At Initialize it creates its children
// from the archetype names in "Objects" and makes its own rectangle the
// reference area of every child's PivotTransform.  With "auto" (switched on
// by any "offset" other than -1) it stacks the children vertically: the
// first keeps its place, each further visible child goes below the previous
// one with the gap "offset".  Disabling hides the children's pictures and
// texts and disables child panels; destroying it destroys its children.
class Panel : public Component, public Graphics::UiWidget
{
public:
  Panel() = default;
  ~Panel() override;

  void Initialize() override;
  // A copy holds the settings only: it creates its own children at its
  // Initialize (a copy of a live panel does not share the source's children).
  std::unique_ptr<Component> Clone() const override;
  // The list of child archetype names (each with "Remove"), "Add Object",
  // the "Auto" check box and the "Offset" field; true when one changed.
  bool DisplayToEditor() override;
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // Lays the children out again when the panel's rectangle moved or resized.
  void Update(float dt) override;
  // Lays the children out again.
  virtual void UpdateChildren();
  // Stores the flag; on a live panel hides (or shows) the children's sprites
  // and texts and the panel's own sprite, disables child panels and sliders,
  // and switches the object's button graph off (or on).
  virtual void SetDisabled(const bool& disabled);
  virtual bool IsDisabled() const { return m_disabled; }
  virtual std::string GetName() const { return m_name; }
  virtual void SetName(const std::string& name) { m_name = name; }

  // An object of the name inside a child panel (searched first, depth first)
  // or a child of the name; null when none.
  GameObject* GetGameObject(const std::string& name) const;
  // Orders the children by height (tallest first when descending); the new
  // first child takes the old first child's local position.
  void SortObjectsByHeight(bool descending);

  // The ids of the created children, in stacking order.
  const std::vector<unsigned>& GetChildIds() const { return m_childIds; }

  bool m_auto = false;
  float m_offset = -1.0f;
  std::vector<std::string> m_Objects;

private:
  // The child object of the id, or null when it no longer exists.
  GameObject* Child(unsigned id) const;
  PivotTransform* ChildTransform(unsigned id) const;

  bool m_disabled = false;
  std::string m_name;
  std::vector<unsigned> m_childIds;
  PivotTransform* m_transform = nullptr;
  Math::Point2D m_cachedOffset{0.0f, 0.0f};
  Math::Point2D m_cachedPosition{0.0f, 0.0f};
  Math::Vector2D m_cachedSize{0.0f, 0.0f};
  Graphics::WidgetListEntry m_widgetEntry{Graphics::WidgetList::Panels};
};
