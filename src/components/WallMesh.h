#pragma once
#include "components/Corner.h"
#include "components/Mesh.h"
#include "graphics/Vertex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Event;

// A mesh whose model is generated from a chunk of a room's corner grid: the
// floor, the flat tops over solid ground and the wall faces (upper pass), or
// the pit sides and bottoms (lower pass).  Its model is registered with the
// model manager under "WallMesh" and the owner's id, drawn without indices,
// and removed again when the component is uninitialised.  Every logic
// update it outlines its object's box on the debug channel "WallMesh".
class WallMesh : public Mesh
{
public:
  // Non-indexed triangle list.
  WallMesh();
  // A copy owns no model: it keeps neither the model nor the flag that would
  // make it remove the original's model (its own Initialize names its own).
  WallMesh(const WallMesh& other);

  // Names the future model after the owner, registers with the graphics
  // space (no model lookup) and draws its box on every "LogicUpdate".
  void Initialize() override;
  // Leaves the graphics space and removes the model this component made.
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  // The generated model's name.
  const std::string& GetModelName() const override { return m_GeneratedName; }
  // A wall mesh shows only its generated model: the name is not changed.
  void SetModel(const std::string& name) override;

  // Builds the model of columns x0 to x1 and rows y0 to y1 (ends exclusive,
  // cut to the grid; a negative start counts as 0) of the corner grid, in
  // the upper or the lower pass.  True when a model was made; false, with
  // nothing changed, when the pass yields no triangles or the range has
  // fewer than two columns or rows.
  bool CreateMesh(const CornerGrid& corners, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  bool upper);

  // The object's box on the debug channel "WallMesh".
  void DrawDebug(Event* event);

  bool HasGeneratedModel() const { return m_ModelCreated; }

private:
  std::vector<Vertex> m_BuildVertices;
  std::string m_GeneratedName;
  bool m_ModelCreated = false;
};
