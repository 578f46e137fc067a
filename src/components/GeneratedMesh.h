#pragma once
#include "components/Mesh.h"
#include "graphics/Vertex.h"

#include <string>
#include <vector>

// The common part of the meshes that build their own model: the model is
// registered with the model manager under the kind's prefix and the owner's
// id ("WallMesh12"), drawn without indices, and removed again when the
// component is uninitialised.  A copy owns no model: the original's model
// goes with the original, and the copy's Initialize names its own.  Only the
// generated model is ever shown, so model names written from outside are
// ignored.
class GeneratedMesh : public Mesh
{
public:
  // Leaves the graphics space and removes the model this component made.
  void Uninitialize() override;

  // The generated model's name.
  const std::string& GetModelName() const override { return m_GeneratedName; }
  // Ignored: a generated mesh shows only its own model.
  void SetModel(const std::string& name) override;

  // Whether this component made the model that is registered under its name.
  bool HasGeneratedModel() const { return m_ModelCreated; }

protected:
  // `prefix` names the kind; non-indexed triangle lists.
  explicit GeneratedMesh(const char* prefix);
  GeneratedMesh(const GeneratedMesh& other);

  // Names the model after the owner (its id; 0 without an owner).
  void NameGeneratedModel();
  // Replaces the model this component made by one of `vertices` and draws
  // all of them.  False, with a warning and the old model kept, when there
  // is no graphics engine to take it.
  bool StoreGeneratedModel(const std::vector<Vertex>& vertices);
  // Removes the model this component made (if any); the mesh draws nothing.
  void DropGeneratedModel();

private:
  const char* m_Prefix;
  std::string m_GeneratedName;
  bool m_ModelCreated = false;
};
