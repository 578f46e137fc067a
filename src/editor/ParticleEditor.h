#pragma once
#include "editor/EditorWindow.h"
#include "engine/GameObjectHandle.h"

#include <memory>
#include <vector>

class Component;
class GameObject;

// The "Particle Editor" window: a live preview of the particle effect of
// the object the Object Editor shows.  For an object with an Emitter it
// builds a preview object in the level from the same archetype, with the
// object's own particle parts (its values, not the archetype's) and only
// those alive (emitter, effectors, meshes), shows the preview's
// panels and copies each value changed there back into the shown object
// (never the preview's running state, such as the emitter's countdown).
// While the Object Editor shows nothing, or an object without an Emitter,
// there is no preview: the window shows nothing and takes no edits.
class ParticleEditor : public EditorWindow
{
public:
  ParticleEditor();
  ~ParticleEditor() override;

  void Draw() override;
  // Opening builds a new preview on the next frame, closing takes it out of
  // the level: the window never leaves a preview behind (DropPreview).
  void OnOpen() override;
  void OnClose() override;

  // The preview object while it still exists in the level, else null.
  GameObject* GetPreviewObject() const;
  // Builds the preview again for the shown object (as "Restart Emitter").
  void Restart(GameObject* shown);
  // Takes the preview out of the level (it made it) and forgets the shown
  // object: the window previews nothing until it looks at one again.
  void DropPreview();

private:
  // A particle part of the preview and a copy of its values.
  struct Snapshot
  {
    const Component* component;
    std::unique_ptr<Component> values;
  };
  static std::vector<Snapshot> ParticleParts(const GameObject& preview);
  // The members and properties that differ between a part and its copy
  // from before the panels go to the shown object's component of its type.
  static void CopyBack(const std::vector<Snapshot>& before, const GameObject& preview,
                       GameObject& shown);

  void Rebuild(GameObject* shown);
  // The preview (cloned from the shown object's archetype) takes the shown
  // object's particle parts: their values, the parts the object added, and
  // none that it removed, so that the preview starts as the object is.
  static void TakeParticleParts(GameObject& preview, const GameObject& shown);

  // The preview is kept by its handle and looked up every frame, so that a
  // level that deletes it leaves nothing dangling.
  GameObjectHandle m_Preview;
  // The object the preview was last built for (or last looked at); only
  // compared with the shown object, never read.
  GameObjectHandle m_Source;
};
