#pragma once
#include "components/GeneratedMesh.h"
#include "math/Vector3D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

// How a custom mesh draws its random offsets.
enum class RandomType : uint32_t
{
  UNIFORM = 0,
  GAUSS = 1,
};

// The companion of the RandomType enumeration in the type registry.
struct EnumRegisterRandomType
{
};

// A mesh that builds its own model: the six faces of a unit box, each a flat
// quad or a grid whose inner points are moved at random, which gives the box
// an irregular surface.  The grid's density follows the Transform's scale at
// build time.  The model is registered with the model manager under
// "CustomMesh" and the owner's id.
class CustomMesh : public GeneratedMesh
{
public:
  CustomMesh();
  CustomMesh(const CustomMesh& other) = default;

  // Names the model after the owner, reseeds the generator from the clock,
  // registers with the graphics space and builds the model.
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Rebuilds the model from the current settings and the Transform's scale.
  void CreateMesh();
  // The vertices of the enabled faces for the given scale (the random
  // offsets are drawn from the generator).
  std::vector<Vertex> BuildGeometry(const Math::Vector3D& scale);

  RandomType GetDistribution() const { return m_Distribution; }
  void SetDistribution(const RandomType& type) { m_Distribution = type; }
  std::mt19937& GetGenerator() { return m_Generator; }

  bool m_TessalateLeft = false;
  bool m_TessalateRight = false;
  bool m_TessalateBot = false;
  bool m_TessalateTop = false;
  bool m_TessalateFront = false;
  bool m_TessalateBack = false;
  bool m_GenerateLeft = true;
  bool m_GenerateRight = true;
  bool m_GenerateBot = true;
  bool m_GenerateTop = true;
  bool m_GenerateFront = true;
  bool m_GenerateBack = true;
  float m_RandomXMin = -0.1f;
  float m_RandomYMin = -0.1f;
  float m_RandomUPMin = -0.1f;
  float m_RandomXMax = 0.1f;
  float m_RandomYMax = 0.1f;
  float m_RandomUPMax = 0.1f;
  float m_PointsPerUnit = 1.0f;
  float m_GuassDev = 1.0f;

  // The most vertices one mesh builds (about 11 MB): a denser request is
  // thinned to fit and reported.
  static constexpr size_t kVertexBudget = 262144;

private:
  // One random value in [min, max] by the distribution.
  float Draw(float min, float max);
  void AddQuad(const Math::Vector3D& a, const Math::Vector3D& b, const Math::Vector3D& c);
  void AddGrid(const Math::Vector3D& a, const Math::Vector3D& b, const Math::Vector3D& c);

  std::mt19937 m_Generator{5489u};
  RandomType m_Distribution = RandomType::UNIFORM;
  // One side of the unit box: whether it is built, whether as a grid, and
  // its corners (a, then b along the first edge and c along the second).
  struct Face
  {
    bool generate;
    bool tessalate;
    Math::Vector3D a, b, c;
  };
  std::array<Face, 6> Faces() const;
  // The vertices the enabled faces make at a density (points per unit).
  size_t CountVertices(float pointsPerUnit) const;

  Math::Vector3D m_BuildScale{0.0f, 0.0f, 0.0f};
  // The density the grids are built with: the points per unit, or fewer
  // when those would pass the budget.
  float m_BuildDensity = 1.0f;
  std::vector<Vertex> m_BuildVertices;
};
