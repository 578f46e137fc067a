#pragma once
#include "components/Mesh.h"

#include <functional>
#include <memory>

class Event;

// A mesh that exists only while the game runs in the editor's game state
// "EditorState": it marks places for the room editor, either drawn as a
// normal mesh or, with m_WireframeBox, as a blue wireframe box on the debug
// channel "Editor" that the room editor can pick only in its zones mode.
// In any other state it is neither registered nor drawn.
class EditorMesh : public Mesh
{
public:
  // Tells whether the room editor is in its zones mode; the editor installs
  // it.  Without one the editor is never in zones mode.
  using ZonesModeCheck = std::function<bool()>;
  static void SetZonesModeCheck(ZonesModeCheck check);
  static const ZonesModeCheck& GetZonesModeCheck();

  EditorMesh() = default;
  EditorMesh(const EditorMesh& other) = default;

  void Initialize() override;
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // A wireframe box in the editor state is hit only in zones mode.
  bool IntersectRay(float& distance, float distanceSquared, const Math::Point3D& origin,
                    const Math::Vector3D& direction) override;

  // Queues the blue box at the Transform (when m_WireframeBox is set).
  void DrawBox(Event* event);

  // True when the current game state is the editor's ("EditorState").
  static bool InEditorState();

  bool m_WireframeBox = false;

private:
  bool m_Active = false;
};
