#pragma once
#include "editor/EditorEvent.h"
#include "engine/GameObjectHandle.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <functional>
#include <vector>

class Transform;

// Placements changed with the room editor's gizmos.  Each keeps the handles
// of preview objects of the "Level" space and changes the Transform of the
// preview and of its prototype in the current room; a preview that is gone
// (or no preview of the room any more) is skipped.
class PositionEvent : public EditorEvent
{
public:
  PositionEvent(std::vector<GameObjectHandle> previews, const Math::Vector3D& displacement);
  void Redo() override { Move(m_Displacement); }
  void Undo() override { Move(-m_Displacement); }
  const Meta::Data* GetType() const override;

private:
  void Move(const Math::Vector3D& offset) const;

  std::vector<GameObjectHandle> m_Previews;
  Math::Vector3D m_Displacement;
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
};

class ScaleEvent : public EditorEvent
{
public:
  ScaleEvent(const Math::Vector3D& change, const GameObjectHandle& preview);
  void Redo() override { Change(m_Change); }
  void Undo() override { Change(-m_Change); }
  const Meta::Data* GetType() const override;

private:
  void Change(const Math::Vector3D& change) const;

  GameObjectHandle m_Preview;
  Math::Vector3D m_Change;
};

// Calls the action with the Transform of the preview, while it lives, and
// with that of its prototype, each that exists.
void ForPreviewAndPrototype(const GameObjectHandle& preview,
                            const std::function<void(Transform&)>& action);
