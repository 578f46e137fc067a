#pragma once
#include "editor/EditorWindow.h"

class GameObject;

// The "Particle Editor" window: a live preview of the particle effect of
// the object the Object Editor shows.  For an object with an Emitter it
// builds a preview object in the level from the same archetype with only
// its particle parts alive (emitter, effectors, meshes), shows the preview's
// panels and copies every change made there back into the shown object.
class ParticleEditor : public EditorWindow
{
public:
  ParticleEditor();
  ~ParticleEditor() override;

  void Draw() override;
  // Forgets the preview (which stays in the level) and the shown object.
  void OnOpen() override;

  // The preview object while it still exists in the level, else null.
  GameObject* GetPreviewObject() const;
  // Builds the preview again for the shown object (as "Restart Emitter").
  void Restart(GameObject* shown);

private:
  void Rebuild(GameObject* shown);
  void CopyBack(const GameObject& preview, GameObject& shown) const;

  // The preview is kept by id and looked up every frame, so that a level
  // that deletes it leaves nothing dangling.
  unsigned m_PreviewId = 0;
  // The object the preview was last built for (or last looked at); only
  // compared with the shown object, never read.
  const GameObject* m_SourceObject = nullptr;
};
