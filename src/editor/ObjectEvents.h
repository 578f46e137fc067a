#pragma once
#include "editor/EditorEvent.h"

#include <memory>
#include <vector>

class GameObject;

// Prototypes deleted from the current room: copies of them with their
// indices, in ascending index order.  Redo removes the objects at the
// indices (with their previews); Undo inserts fresh copies back at them.
class ObjectDeleteEvent : public EditorEvent
{
public:
  ObjectDeleteEvent(const std::vector<GameObject*>& prototypes, const std::vector<unsigned>& indices);
  ~ObjectDeleteEvent() override;
  void Redo() override { Remove(); }
  void Undo() override { Restore(); }
  const Meta::Data* GetType() const override;

protected:
  void Remove() const;
  void Restore() const;

private:
  std::vector<std::unique_ptr<GameObject>> m_Clones;
  std::vector<unsigned> m_Indices;
};

// One prototype added to the current room: the deletion the other way round.
class ObjectAddEvent : public ObjectDeleteEvent
{
public:
  ObjectAddEvent(GameObject& prototype, unsigned index);
  void Redo() override { Restore(); }
  void Undo() override { Remove(); }
  const Meta::Data* GetType() const override;
};
