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

Graphics2DInterface::Graphics2DInterface()
{
  ActiveLayer() = this;
}

Graphics2DInterface::~Graphics2DInterface()
{
  if (ActiveLayer() == this)
    ActiveLayer() = nullptr;
}

Graphics2DInterface* Graphics2DInterface::Active()
{
  return ActiveLayer();
}
}
