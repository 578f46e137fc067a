#pragma once
#include "engine/Component.h"

#include <string>
#include <vector>

class GameObject;

// Links game objects into parents and children.  An archetype that carries a
// Hierarchy names the archetypes of its children; when an object made from it
// starts, the children are created in the same space, linked and started.
// The links are object ids looked up in the owner's space, so an id whose
// object was deleted simply finds nothing.  The component never moves
// anything: a child's Transform does not follow its parent's.
class Hierarchy : public Component
{
public:
  Hierarchy() = default;

  // Creates, links and starts the children named in m_Children, depth first.
  void Initialize() override;
  // Queues every listed child for destruction.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  // The names editor and the "Add New Child" button.
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  GameObject* GetParent() const;
  // This object's index in its parent's child list, or -1.
  int GetChildIndex() const;
  // Links the object as the last child; gives it a Hierarchy when it has none.
  void AddChild(GameObject* child);
  // Destroys the child at the index and puts the object's id in its place.
  void ReplaceChild(GameObject* child, unsigned index);
  GameObject* GetChild(unsigned index) const;
  unsigned GetNumberOfChildren() const { return static_cast<unsigned>(m_ChildIds.size()); }
  void DetachChildByIndex(unsigned index);
  void DetachChild(unsigned id);
  void DetachChildren();
  // Unlinks the parent's children (this object included) and destroys the parent.
  void DestroyParent();
  void DestroyChildByIndex(unsigned index);
  void DestroyChild(unsigned id);
  // Queues every listed child for destruction; the list stays as it is.
  void DestroyChildren();
  bool HasChild(unsigned id) const;
  void DetachFromParent();

  unsigned GetParentId() const { return m_ParentId; }
  const std::vector<unsigned>& GetChildIds() const { return m_ChildIds; }

  unsigned m_ParentId = 0;
  // Archetype names (or archetype file paths) of the children made at start.
  std::vector<std::string> m_Children;
  std::vector<unsigned> m_ChildIds;

private:
  // The object of an id in the owner's space, or null.
  GameObject* FindObject(unsigned id) const;
  // The first Hierarchy of an object, or null.
  static Hierarchy* Of(const GameObject* object);
  // True when the archetype id is the owner's or one of its ancestors'.
  bool IsAncestorArchetype(unsigned archetypeId) const;
  void CreateChild(const std::string& name);
  static void DestroyObject(GameObject* object);
};
