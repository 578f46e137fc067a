#pragma once
#include "math/Color.h"

namespace Meta
{
class Data;
}

// One biome of the biome table ("Biomes.txt"): the colour of a room shown in
// that biome.
class Biome
{
public:
  Biome() = default;
  Biome(const Biome&) = default;
  Biome& operator=(const Biome&) = default;
  virtual ~Biome() = default;
  virtual const Meta::Data* GetType() const;

  Math::Color m_RoomColor{0.5f, 0.5f, 0.5f, 1.0f};
};
