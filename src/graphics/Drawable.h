#pragma once
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <string>

class GameObject;

namespace Graphics
{
class InstanceBuffer;
class ShaderProgram;
struct Texture;

// The shader stages a drawable asks for by name and the program they
// resolved to.  Setting new names sets Changed; the graphics space then
// resolves the program again and counts the change.
struct ShaderSelection
{
  ShaderProgram* Program = nullptr;
  std::string Vertex;
  std::string Geometry;
  std::string Hull;
  std::string Domain;
  std::string Pixel;
  bool Changed = true;
  uint32_t ChangeCount = 0;
};

// What the renderer needs of a drawable 3D component: its owner, its model
// id (0 for drawables without a model), its visibility, its shader choice
// and its ray test for picking.  The graphics components implement it and
// register with their space's graphics space.
class Drawable
{
public:
  virtual ~Drawable() = default;

  virtual GameObject* GetDrawableOwner() const = 0;
  virtual uint32_t GetModelId() const { return 0; }
  virtual bool IsDrawableVisible() const { return true; }
  virtual ShaderSelection& GetShaderSelection() = 0;
  // The pick test of a ray that passes the drawable's bounding sphere:
  // true with the distance along the ray when the drawable is hit.
  // `distanceSquared` is the squared distance of the centre from the ray.
  virtual bool RayTest(float& distance, float distanceSquared, const Math::Point3D& origin,
                       const Math::Vector3D& direction) = 0;

  // How the renderer's stages draw it.  Binds the vertex and index buffers
  // and the topology.
  virtual void BindGeometry() {}
  // Appends the instance's rows for its world matrix to the buffer, ends the
  // instance and returns the rows it wrote (by default the matrix: 4).
  virtual uint32_t FillInstanceData(const Math::Matrix4x4& world, ShaderProgram& program,
                                    InstanceBuffer& buffer);
  // The texture FillInstanceData gives the program, null for none.  The
  // program holds one texture per draw, so instances of one model are drawn
  // together only while they name the same texture.
  virtual const Texture* GetInstanceTexture() const { return nullptr; }
  // 0 indexed, 1 not indexed; any other value draws nothing (the default,
  // for drawables without geometry).
  virtual int GetDrawMode() const { return -1; }
  // Indices (indexed) or vertices (not indexed) of one instance.
  virtual uint32_t GetElementCount() const { return 0; }
};
}
