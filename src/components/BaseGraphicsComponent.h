#pragma once
#include "components/ShaderComponent.h"
#include "engine/Component.h"
#include "graphics/Drawable.h"
#include "math/Point3D.h"
#include "math/Vector3D.h"

#include <cstdint>
#include <string>

class Transform;

namespace Graphics
{
class GraphicsSpace;
}

// The base of every drawable 3D component.  It carries the shader choice,
// the visibility switch and the draw parameters the renderer reads, and
// registers its object with the space's graphics space from Initialize to
// Uninitialize.  The renderer batches drawables by GetModelId and program,
// binds a batch's geometry once (BindGeometry), has every instance append
// its rows to the instance buffer, and picks objects through IntersectRay.
// An object carries at most one graphics component.
class BaseGraphicsComponent : public Component, public Graphics::Drawable
{
public:
  BaseGraphicsComponent() = default;
  // A copy is registered nowhere until its own Initialize; it shares the
  // Transform and the resolved program until then.
  BaseGraphicsComponent(const BaseGraphicsComponent& other);
  BaseGraphicsComponent& operator=(const BaseGraphicsComponent&) = delete;
  ~BaseGraphicsComponent() override;

  // Finds the object's Transform and registers with its space's graphics space.
  void Initialize() override;
  // Leaves the graphics space (nothing when not registered).
  void Uninitialize() override;
  const Meta::Data* GetType() const override;

  // The key by which the renderer batches instances; 0 draws the component
  // by itself.
  uint32_t GetModelId() const override { return 0; }
  // Sets the primitive topology and the input buffers on the device context.
  void BindGeometry() override = 0;
  // How the renderer draws one instance: the draw mode and the element
  // count of m_DrawMode and m_DrawCount.
  int GetDrawMode() const override { return static_cast<int>(m_DrawMode); }
  uint32_t GetElementCount() const override { return m_DrawCount; }
  // The pick test of a world-space ray (unit direction) that passes the
  // object's bounding sphere at the squared distance `distanceSquared` from
  // its centre.  The base always hits, at the distance of the centre's
  // closest approach plus the distance from the ray to the centre.
  virtual bool IntersectRay(float& distance, float distanceSquared, const Math::Point3D& origin,
                            const Math::Vector3D& direction);

  // What the graphics space asks of a drawable.
  GameObject* GetDrawableOwner() const override { return GetOwner(); }
  bool IsDrawableVisible() const override { return m_Render; }
  Graphics::ShaderSelection& GetShaderSelection() override { return m_Shader.GetSelection(); }
  bool RayTest(float& distance, float distanceSquared, const Math::Point3D& origin,
               const Math::Vector3D& direction) override
  {
    return IntersectRay(distance, distanceSquared, origin, direction);
  }

  Transform* GetTransform() const { return m_Transform; }
  Graphics::GraphicsSpace* GetGraphicsSpace() const { return m_GraphicsSpace; }
  ShaderComponent& GetShader() { return m_Shader; }
  const ShaderComponent& GetShader() const { return m_Shader; }

  // The primitive topology BindGeometry sets (the device's values; 4 is a
  // triangle list).
  uint32_t m_Topology = 0;
  // 0 indexed draw, 1 non-indexed draw, any other value draws nothing.
  uint32_t m_DrawMode = 1;
  // Indices (mode 0) or vertices (mode 1) of one draw.
  uint32_t m_DrawCount = 0;
  // False hides the object from the next graphics-space update on; picking
  // still finds it.
  bool m_Render = true;
  ShaderComponent m_Shader;

protected:
  // The shader resource through which a drawable's diffuse texture reaches
  // the pixel shader.
  static constexpr const char* kDiffuseTextureResource = "t_DiffuseTexture";
  // The texture manager's texture of the name (the missing texture for a
  // name it does not hold); null without a graphics engine.
  static const Graphics::Texture* FindTexture(const std::string& name);

  Transform* m_Transform = nullptr;

private:
  void LeaveGraphicsSpace();

  Graphics::GraphicsSpace* m_GraphicsSpace = nullptr;
};
