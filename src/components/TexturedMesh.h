#pragma once
#include "components/Mesh.h"

#include <memory>

// A mesh drawn with its material's diffuse texture bound to the shader.
// The texture is bound per object, so every textured mesh is drawn by
// itself (model id 0) even when it shares its model with others.
class TexturedMesh : public Mesh
{
public:
  TexturedMesh() = default;
  TexturedMesh(const TexturedMesh& other) = default;

  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  uint32_t GetModelId() const override { return 0; }
  // The texture of the material's name, bound by Mesh's FillInstanceData
  // after the rows: unlike a plain mesh's, also when the material is not
  // marked as textured, and the missing texture for a name the texture
  // manager does not hold (an empty one included).
  const Graphics::Texture* GetInstanceTexture() const override;
};
