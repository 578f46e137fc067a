#pragma once
#include "engine/System.h"
#include "graphics/Renderable.h"

namespace Graphics
{
// What the graphics engine and the graphics spaces need of the 2D renderer,
// which lives in a library above them.  The renderer makes itself the
// active 2D layer when it is created; the engine then drives it: resources
// after the swap chain, again after each resize, and one Draw per frame
// between the 3D picture and the GUI.  A layer made while another is active
// takes its place until it is destroyed.
class Graphics2DInterface : public System
{
public:
  Graphics2DInterface();
  ~Graphics2DInterface() override;

  // The active 2D layer, or null when none exists.
  static Graphics2DInterface* Active();

  virtual void RecreateDeviceResources() = 0;
  // Stores the window; creates the resources that live for the whole run.
  virtual bool CreateDeviceIndependentResources(void* window) = 0;
  // (Re)creates the layer at the window's size; 0 on success.
  virtual int CreateDeviceDependentResources() = 0;
  virtual void DiscardDeviceResources() = 0;
  // Reads the interface images and their animation lists.
  virtual void LoadTextures() = 0;
  // Draws the queued maps and blends the layer over the back buffer.
  virtual void Draw() = 0;
  // Queues a space's draw map for the next Draw.
  virtual void QueueDrawMap(const DrawMap& map) = 0;
  // Drops every queued entry of the map (its space is going away).
  virtual void ForgetDrawMap(const DrawMap& map) = 0;

private:
  // The layer that was active before this one was made.
  Graphics2DInterface* m_Previous = nullptr;
};
}
