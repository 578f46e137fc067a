#pragma once
#include "engine/Component.h"

#include <cstdint>
#include <map>
#include <set>

namespace Graphics
{
class GraphicsSpace;
struct RenderableOrder;
}

// Base of every component that the 2D renderer draws (sprites, texts, 2D
// debug drawings).  It decides whether the element is drawn (IsVisible) and
// in which order (ZOrder, then the owner's id): while initialised it is filed
// in its space's z-ordered draw map, which the graphics space updates and
// hands to the 2D renderer each frame.
class Renderable : public Component
{
public:
  Renderable() = default;
  // A copy is not filed anywhere.
  Renderable(const Renderable& other)
    : Component(other), m_Visible(other.m_Visible), m_ZOrder(other.m_ZOrder)
  {
  }
  Renderable& operator=(const Renderable& other);
  ~Renderable() override;

  // Draw order inside one ZOrder: ascending id of the owning objects.
  virtual bool operator<(const Renderable& other) const;
  virtual bool IsVisible() const { return m_Visible; }
  virtual void SetVisible(const bool& visible) = 0;
  virtual float GetZOrder() const { return m_ZOrder; }
  // Stores the ZOrder; a filed renderable moves to the bucket of its new
  // ZOrder, so the map never keeps an entry under a stale key.
  virtual void SetZOrder(const float& zOrder);
  // Called by the graphics space's 2D update with the frame time.
  virtual void Update(float dt) = 0;
  // Draws on the 2D layer; called by the 2D renderer inside its frame.
  virtual void Draw() = 0;

  // Files the renderable in the draw map of its owner's space (the owner's
  // space must have a graphics space; nothing happens otherwise).
  void FileInSpace();
  // Takes the renderable out of the draw map it is filed in.
  void RemoveFromSpace();
  Graphics::GraphicsSpace* GetFiledSpace() const { return m_FiledIn; }

protected:
  void StoreVisible(bool visible) { m_Visible = visible; }

private:
  friend class Graphics::GraphicsSpace;
  friend struct Graphics::RenderableOrder;
  static std::uint64_t NextSerial();

  bool m_Visible = true;
  float m_ZOrder = 0.0f;
  // Creation order: draws renderables of one object at one ZOrder in the
  // order in which they were made (a copy counts as made anew).
  std::uint64_t m_Serial = NextSerial();
  // The graphics space whose map holds this renderable (null: none).
  Graphics::GraphicsSpace* m_FiledIn = nullptr;
};

namespace Graphics
{
// Orders a bucket's renderables by Renderable::operator<; renderables that
// it does not tell apart (two of one object) follow their order in the
// object's component list, so that a bucket never refuses one of them.
struct RenderableOrder
{
  bool operator()(const Renderable* a, const Renderable* b) const;
};
// One ZOrder's renderables, and a space's map of them by ascending ZOrder.
using RenderableBucket = std::set<Renderable*, RenderableOrder>;
using DrawMap = std::map<float, RenderableBucket>;
}
