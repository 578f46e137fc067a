#pragma once
#include "engine/System.h"

class Event;

namespace Graphics
{
// The renderer's system interface: after the operations of System, an
// operation called once after the frame loop ends, a resize, and the handlers
// of the window's resize and focus events.
class GraphicsInterface : public System
{
public:
  virtual void EndOfRun() {}
  virtual void Resize(unsigned width, unsigned height) {}
  virtual void OnWindowResize(Event* event) {}
  virtual void OnWindowFocus(Event* event) {}
};
}
