#pragma once
#include "components/BaseGraphicsComponent.h"
#include "components/GraphicsMaterial.h"
#include "math/Matrix4x4.h"
#include "math/Point2D.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class ShaderProgram;
}

// A graphics component without a model: it draws one point at its object's
// Transform, which its shader stages turn into the visible image, with its
// material's diffuse texture and a window of texture coordinates.  Every
// billboard is drawn by itself.
class Billboard : public BaseGraphicsComponent
{
public:
  // The rows of one instance: the world matrix and the material.
  struct InstanceRows
  {
    Math::Matrix4x4 World;
    MaterialRows Material;
  };
  static constexpr uint32_t kInstanceRowCount = 4 + 3;

  // Point list, non-indexed.
  Billboard();
  Billboard(const Billboard& other) = default;

  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Sets the point topology and no vertex buffers: one vertex, no data.
  void BindGeometry() override;
  // Always a hit, at the distance of the ray from the centre.
  bool IntersectRay(float& distance, float distanceSquared, const Math::Point3D& origin,
                    const Math::Vector3D& direction) override;

  // Gives the program the material's diffuse texture (the missing texture
  // for a name the texture manager does not hold) and the texture window
  // in "f2_UVStart" and "f2_UVEnd" where the program declares them, then
  // appends the world matrix (no rotation of its own) and the material as
  // one instance of seven rows.
  uint32_t FillInstanceData(const Math::Matrix4x4& world, Graphics::ShaderProgram& program,
                            Graphics::InstanceBuffer& buffer) override;
  // The instance rows for the world matrix the renderer built.
  InstanceRows BuildInstanceRows(const Math::Matrix4x4& world) const;

  Math::Point2D m_UVStart{0.0f, 0.0f};
  Math::Point2D m_UVEnd{1.0f, 1.0f};
  GraphicsMaterial Material;
};
