#pragma once
#include "editor/EditorEvent.h"
#include "engine/GameObjectHandle.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <functional>
#include <string>
#include <vector>

class Transform;

// The Transform entry that a gizmo sets on the prototypes of previews: the
// person set it, so each prototype states it from then on (its room file
// keeps the value, even one equal to the archetype's).  Made when the change
// is recorded; undoing the change puts back whether each stated it before.
class StatedTransformEntry
{
public:
  StatedTransformEntry(const std::vector<GameObjectHandle>& previews, std::string entry);
  // The prototypes state the entry (the change made or redone).
  void Note() const;
  // Each prototype states the entry as it did before the change (undone).
  void PutBack() const;

private:
  std::vector<GameObjectHandle> m_Previews;
  std::string m_Entry;
  std::vector<bool> m_StatedBefore;
};

// Placements changed with the room editor's gizmos.  Each keeps the handles
// of preview objects of the "Level" space and changes the Transform of the
// preview and of its prototype in the current room; a preview that is gone
// (or no preview of the room any more) is skipped.
class PositionEvent : public EditorEvent
{
public:
  PositionEvent(std::vector<GameObjectHandle> previews, const Math::Vector3D& displacement);
  void Redo() override;
  void Undo() override;
  const Meta::Data* GetType() const override;

private:
  void Move(const Math::Vector3D& offset) const;

  std::vector<GameObjectHandle> m_Previews;
  Math::Vector3D m_Displacement;
  StatedTransformEntry m_Stated;
};

class RotationEvent : public EditorEvent
{
public:
  RotationEvent(const Math::Quaternion& rotation, const Math::Quaternion& previous,
                const GameObjectHandle& preview);
  void Redo() override;
  void Undo() override;
  const Meta::Data* GetType() const override;

private:
  GameObjectHandle m_Preview;
  Math::Quaternion m_Rotation;
  Math::Quaternion m_Previous;
  StatedTransformEntry m_Stated;
};

class ScaleEvent : public EditorEvent
{
public:
  ScaleEvent(const Math::Vector3D& change, const GameObjectHandle& preview);
  void Redo() override;
  void Undo() override;
  const Meta::Data* GetType() const override;

private:
  void Change(const Math::Vector3D& change) const;

  GameObjectHandle m_Preview;
  Math::Vector3D m_Change;
  StatedTransformEntry m_Stated;
};

// Calls the action with the Transform of the preview, while it lives, and
// with that of its prototype, each that exists.
void ForPreviewAndPrototype(const GameObjectHandle& preview,
                            const std::function<void(Transform&)>& action);
// The Transform of the preview's prototype in the current room, or null.
Transform* PrototypeTransform(const GameObjectHandle& preview);
