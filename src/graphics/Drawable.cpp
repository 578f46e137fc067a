/*
 * Gives drawables their default instance data: the world matrix alone, closed as one finished
 * instance.
 */
#include "graphics/Drawable.h"

#include "graphics/InstanceBuffer.h"

namespace Graphics
{
uint32_t Drawable::FillInstanceData(const Math::Matrix4x4& world, ShaderProgram&,
                                    InstanceBuffer& buffer)
{
  const uint32_t rows = buffer.AddMatrix(world);
  buffer.EndInstance();
  return rows;
}
}
