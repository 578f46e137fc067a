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
// Those copies are the shown object's edits, recorded as the Object
// Editor's are (FieldEditRecorder): one undo step per field edit, and a
// value typed again as it stood states nothing and records nothing.  When
// the shown object's particle parts change otherwise (an undo, the Object
// Editor's own panel), the preview starts again from them.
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
    Component* component;
    std::unique_ptr<Component> values;
  };
  static std::vector<Snapshot> ParticleParts(GameObject& preview);
  // The preview's parts take the shown object's member values where their
  // run made others of them (the emitter's countdown, what a finite emitter
  // has left); the parts as the run left them are returned.
  static std::vector<Snapshot> ShowValuesOf(const GameObject& shown, GameObject& preview);
  // Each part takes back what its run made of the values that the panels
  // left as they were shown (`before`); a value set in the panels stays.
  static void TakeRunningStateBack(const std::vector<Snapshot>& running,
                                   const std::vector<Snapshot>& before, GameObject& preview);
  // The members and properties that differ between a part and its copy
  // from before the panels go to the shown object's component of its type,
  // an edit of the shown object (of its archetype, when the Object Editor
  // shows one) for the editor's field edits to record.  True when anything
  // went.
  static bool CopyBack(const std::vector<Snapshot>& before, const GameObject& preview,
                       GameObject& shown);
  // Whether the shown object's particle parts are no longer those the
  // preview was built from or last gave its edits to.
  bool ShownPartsChanged(const GameObject& shown) const;
  // Keeps copies of the shown object's particle parts as they are now.
  void KeepShownParts(const GameObject& shown);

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
  // Copies of the shown object's particle parts as the preview stands for
  // them.
  std::vector<std::unique_ptr<Component>> m_ShownParts;
};
