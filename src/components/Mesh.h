#pragma once
#include "components/BaseGraphicsComponent.h"
#include "components/GraphicsMaterial.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
class Model;
}

// Draws one named model of the model manager with a material and an extra
// model-space rotation.  Meshes of one model, one program and one diffuse
// texture are drawn as instances of one draw; each instance carries eleven
// rows: its world matrix (the rotation applied first), that matrix's inverse
// transpose for the normals, and the three material rows.
class Mesh : public BaseGraphicsComponent
{
public:
  // The rows of one instance as they go to the instance buffer.
  struct InstanceRows
  {
    // Rotation x world: four rows.
    Math::Matrix4x4 World;
    // Its inverse transpose: four rows.
    Math::Matrix4x4 InverseTranspose;
    // The material: three rows.
    MaterialRows Material;
  };
  static constexpr uint32_t kInstanceRowCount = 4 + 4 + 3;

  // Triangle list, indexed draw.
  Mesh();
  Mesh(const Mesh& other) = default;

  // Registers with the graphics space, then resolves the model (the draw
  // count stays as it is).  A name that no model has is an ERROR naming the
  // model and the object's file and line of its "Model" entry; the built-in
  // box stands in for it.
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // The model's id (0 without a model).
  uint32_t GetModelId() const override;
  // Sets the topology, then the model's vertex and index buffers.
  void BindGeometry() override;
  // The triangles of the model placed by the object's Transform alone (the
  // mesh's own Rotation is not part of the test); the distance in world units.
  bool IntersectRay(float& distance, float distanceSquared, const Math::Point3D& origin,
                    const Math::Vector3D& direction) override;

  virtual const std::string& GetModelName() const { return m_ModelName; }
  // Stores the name, resolves the model (an unknown or empty name gives the
  // default model) and draws all of its indices.
  virtual void SetModel(const std::string& name);
  // The scripts' "Model": a name that no model has is refused with a
  // luabridge::ScriptError naming it (the script gets a Lua error it can
  // catch) and the mesh keeps its model; any other name goes to SetModel.
  void ScriptSetModel(const std::string& name);

  // The instance rows for the world matrix the renderer built from the
  // object's Transform.
  InstanceRows BuildInstanceRows(const Math::Matrix4x4& world) const;
  // Appends the eleven rows to the instance buffer as one instance and
  // gives the program the material's texture.
  uint32_t FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                            Graphics::InstanceBuffer& buffer) override;
  // The material's diffuse texture (the missing texture for an unknown
  // name); null when the material has none.
  const Graphics::Texture* GetInstanceTexture() const override;

  // The positions of the named model's vertices and a copy of its indices;
  // empty without a model.
  std::vector<Math::Point3D> GetVertices() const;
  std::vector<uint32_t> GetIndices() const;

  GraphicsMaterial& GetMaterial() { return Material; }
  const GraphicsMaterial& GetMaterial() const { return Material; }
  Graphics::Model* GetModel() const { return m_Model; }

  GraphicsMaterial Material;
  // Applied in model space before the world transform when drawing.
  Math::Quaternion Rotation{0.0f, 0.0f, 0.0f, 1.0f};

protected:
  // The model manager's model of the name; null while there is no model
  // manager with its models loaded.
  static Graphics::Model* FindModel(const std::string& name);
  // True when the models are loaded and the name, not empty, is none of theirs.
  static bool NamesNoModel(const std::string& name);
  // Gives the program the material's diffuse texture, if it has one.
  void BindMaterialTexture(Graphics::ShaderProgram& program) const;

  Graphics::Model* m_Model = nullptr;
  std::string m_ModelName;
};
