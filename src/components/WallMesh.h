#pragma once
#include "components/Corner.h"
#include "components/GeneratedMesh.h"

#include <cstdint>
#include <memory>

class Event;

// A mesh whose model is generated from a chunk of a room's corner grid: the
// floor, the flat tops over solid ground and the wall faces (upper pass), or
// the pit sides and bottoms (lower pass).  Its model is registered with the
// model manager under "WallMesh" and the owner's id.  Every logic update it
// outlines its object's box on the debug channel "WallMesh".
class WallMesh : public GeneratedMesh
{
public:
  WallMesh();
  WallMesh(const WallMesh& other) = default;

  // Names the future model after the owner, registers with the graphics
  // space (no model lookup) and draws its box on every "LogicUpdate".
  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // Builds the model of columns x0 to x1 and rows y0 to y1 (ends exclusive,
  // cut to the grid; a negative start counts as 0) of the corner grid, in
  // the upper or the lower pass.  True when a model was made; false, with
  // nothing changed, when the pass yields no triangles or the range has
  // fewer than two columns or rows.
  bool CreateMesh(const CornerGrid& corners, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  bool upper);

  // The object's box on the debug channel "WallMesh".
  void DrawDebug(Event* event);
};
