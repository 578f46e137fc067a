#pragma once
#include "components/Mesh.h"
#include "engine/Event.h"
#include "graphics/Bone.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Sent to the components of a skinned mesh's object when its skeleton was
// copied again from a changed model.
class MeshChanged : public Event
{
public:
  const Meta::Data* GetType() const override;
};

// The mesh of an animated character.  It keeps its own copy of its model's
// skeleton, so that every object animates its own bones though the model is
// shared, and it sends the skinning matrices of up to 64 bones with every
// instance for the "SkinnedVertex" shader.
class SkinnedMesh : public Mesh
{
public:
  static constexpr uint32_t kMaxBones = 64;
  // World, its inverse transpose, 64 skinning and 64 normal matrices, the
  // material.
  static constexpr uint32_t kSkinnedRowCount = 4 + 4 + kMaxBones * 4 + kMaxBones * 4 + 3;

  // The rows of one instance, in the order they are sent.
  struct SkinnedRows
  {
    Math::Matrix4x4 World;
    Math::Matrix4x4 InverseTranspose;
    // Inverse bind x global matrix per bone; identities past the bones.
    std::array<Math::Matrix4x4, kMaxBones> Skinning;
    // Their inverse transposes.
    std::array<Math::Matrix4x4, kMaxBones> Normal;
    MaterialRows Material;
  };

  SkinnedMesh() = default;
  // The copy's bones point into its own list.
  SkinnedMesh(const SkinnedMesh& other);

  // The mesh's Initialize, the skeleton copy, the "SkinnedVertex" vertex
  // shader and CheckModel on every "LogicUpdate".
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Copies the skeleton again and sends "MeshChanged" to its own object
  // when the model changed since the last copy.
  virtual void CheckModel();

  // The first bone of the copy named exactly so, or null.
  Bone* GetBone(const std::string& name);
  std::vector<Bone>& GetBones() { return m_Bones; }
  const std::vector<Bone>& GetBones() const { return m_Bones; }
  uint32_t GetCachedModelId() const { return m_CachedModelId; }

  // The rows of one instance for the world matrix of the object.
  SkinnedRows BuildSkinnedRows(const Math::Matrix4x4& world) const;
  // Appends the rows as four-float rows (the order of SkinnedRows);
  // returns kSkinnedRowCount.
  uint32_t AppendRows(const Math::Matrix4x4& world, std::vector<std::array<float, 4>>& rows) const;
  // Appends the kSkinnedRowCount rows to the instance buffer as one
  // instance (the buffer holds back or drops what does not fit) and gives
  // the program the material's texture.
  uint32_t FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                            Graphics::InstanceBuffer& buffer) override;

  // Copies the model's bones (none without a model) and remembers its id.
  void CopySkeleton();

private:
  void OnLogicUpdate(Event* event);

  std::vector<Bone> m_Bones;
  uint32_t m_CachedModelId = 0;
};
