#pragma once
#include "components/Mesh.h"

#include <memory>

namespace Graphics
{
class ShaderProgram;
}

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
  // Binds the diffuse texture (the missing texture for an unknown name) to
  // the program's "t_DiffuseTexture".
  void BindResources(Graphics::ShaderProgram& program) const;
};
