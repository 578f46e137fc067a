#pragma once
#include "components/Mesh.h"
#include "graphics/Vertex.h"
#include "math/Color.h"
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A mesh that shows a growing share of its model's faces, in index order,
// to draw an object being built.  It keeps its own copy of the model's
// vertices in a dynamic vertex buffer so that newly shown faces can be
// tinted; scripts drive it through a percentage or face counts.  Every
// construct mesh is drawn by itself.
class ConstructMesh : public Mesh
{
public:
  ConstructMesh() = default;
  // A copy shares both buffers with the original and copies the vertices.
  ConstructMesh(const ConstructMesh& other) = default;

  // The mesh's Initialize, the construct shader stages, the model's index
  // count, an indexed draw and no face shown (whatever Percent a file gave).
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  uint32_t GetModelId() const override { return 0; }
  // Sets the topology, the own vertex buffer and the model's index buffer.
  void BindGeometry() override;
  // The mesh's model, then a copy of its vertices in a new dynamic buffer.
  void SetModel(const std::string& name) override;

  float GetPercent() const { return m_Percent; }
  // Shows the share p of the faces (at most 1; nothing for p <= 0).
  void SetPercent(float percent);
  // Raises Percent by delta; the vertices of newly shown faces take the
  // colour; a changed count uploads the vertices again.
  void CompleteMesh(float delta, const Math::Color& color);
  void AddFace();
  void RemFace();
  void AddFaces(uint32_t count);
  void RemFaces(uint32_t count);
  void SetFaces(uint32_t count);
  uint32_t GetTotalFaces() const { return m_TotalIndices / 3; }
  uint32_t GetShownFaces() const { return m_DrawCount / 3; }

  const std::vector<Vertex>& GetOwnVertices() const { return m_Vertices; }
  bool HasVertexBuffer() const { return m_VertexBuffer != nullptr; }

private:
  // Copies the vertex list into the vertex buffer (nothing without one).
  void Upload();

  Platform::Gpu::BufferPtr m_VertexBuffer;
  Platform::Gpu::BufferPtr m_IndexBuffer;
  float m_Percent = 0.0f;
  uint32_t m_TotalIndices = 0;
  std::vector<Vertex> m_Vertices;
};
