#include "graphics/Graphics2DInterface.h"

namespace Graphics
{
namespace
{
Graphics2DInterface*& ActiveLayer()
{
  static Graphics2DInterface* active = nullptr;
  return active;
}
}

Graphics2DInterface::Graphics2DInterface() : m_Previous(ActiveLayer())
{
  ActiveLayer() = this;
}

Graphics2DInterface::~Graphics2DInterface()
{
  // A layer made for a while (a tool, a test) hands the place back.
  if (ActiveLayer() == this)
    ActiveLayer() = m_Previous;
}

Graphics2DInterface* Graphics2DInterface::Active()
{
  return ActiveLayer();
}
}
