/*
 * Keeps copies of room objects so that deleting or adding them can be undone and redone through
 * the editor's RoomEditing. The constructor fills two parallel lists, copies and indices, which
 * Remove and Restore then only read. The add event reuses both and swaps which one undoes and
 * which one redoes.
 */
#include "editor/ObjectEvents.h"

#include "editor/EditorSystem.h"
#include "editor/RoomEditing.h"
#include "engine/GameObject.h"
#include "reflection/Registrar.h"

#include <algorithm>
#include <numeric>

ObjectDeleteEvent::ObjectDeleteEvent(const std::vector<GameObject*>& prototypes,
                                     const std::vector<unsigned>& indices)
{
  const std::size_t count = std::min(prototypes.size(), indices.size());
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts positions, not the lists, so each object stays paired with its index: indices {5, 2}
  // give the order {1, 0} and are stored as {2, 5}.
  std::stable_sort(order.begin(), order.end(),
                   [&indices](std::size_t a, std::size_t b) { return indices[a] < indices[b]; });
  for (std::size_t i : order)
  {
    // A null entry is left out of both lists, which keeps them equally long for Restore.
    if (!prototypes[i])
      continue;
    m_Clones.push_back(prototypes[i]->Clone());
    m_Indices.push_back(indices[i]);
  }
}

// Defined here because destroying the clones needs the complete GameObject, which the header only
// declares.
ObjectDeleteEvent::~ObjectDeleteEvent() = default;

const Meta::Data* ObjectDeleteEvent::GetType() const
{
  return &Meta::TypeOf<ObjectDeleteEvent>();
}

void ObjectDeleteEvent::Remove() const
{
  EditorSystem::Get().GetRoomEditing().RemoveObjects(m_Indices);
}

void ObjectDeleteEvent::Restore() const
{
  // Inserts a clone of each kept copy, so the event still holds its own for the next round.
  RoomEditing& editing = EditorSystem::Get().GetRoomEditing();
  // In ascending order every object gets its old index back.
  for (std::size_t i = 0; i < m_Clones.size(); ++i)
    editing.InsertObject(m_Clones[i]->Clone(), m_Indices[i]);
}

ObjectAddEvent::ObjectAddEvent(GameObject& prototype, unsigned index)
  : ObjectDeleteEvent({&prototype}, {index})
{
}

const Meta::Data* ObjectAddEvent::GetType() const
{
  return &Meta::TypeOf<ObjectAddEvent>();
}

template <>
void Meta::Register<ObjectDeleteEvent>(Meta::Data& record)
{
  Meta::Registrar<ObjectDeleteEvent> r(record, "ObjectDeleteEvent",
                                       Meta::NoConstructors<ObjectDeleteEvent>());
  r.ValueHandler();
  r.Description("Undo record of objects deleted from a room.");
  r.Parent<EditorEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}

template <>
void Meta::Register<ObjectAddEvent>(Meta::Data& record)
{
  Meta::Registrar<ObjectAddEvent> r(record, "ObjectAddEvent",
                                    Meta::NoConstructors<ObjectAddEvent>());
  r.ValueHandler();
  r.Description("Undo record of an object added to a room.");
  r.Parent<ObjectDeleteEvent>();
  r.HandOver(Meta::OrderKey::Default);
  EditorEvent::ConnectToHistory(record.GetName());
}
