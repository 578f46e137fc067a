#pragma once
// The weighted draw that the biome components share.
#include "core/Random.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Biomes
{
// Draws an index among `itemCount` items whose weights are `weights`: one
// draw from 0 to the sum of all weights (summed in order), then the walk of
// Util::WeightedIndex over the pairs that have both an item and a weight.
// An empty weight list gives index 0.  Call only with items to choose from.
inline std::size_t DrawWeightedIndex(const std::vector<float>& weights, std::size_t itemCount)
{
  float total = 0.0f;
  for (const float weight : weights)
    total += weight;
  const float r = Util::RandomFloat(0.0f, total);
  return Util::WeightedIndex(r, std::min(itemCount, weights.size()),
                             [&weights](std::size_t i) { return weights[i]; });
}

// Finds the first entry whose m_Name is exactly `name`, or null.
template <class Info>
const Info* FindEntry(const std::vector<Info>& entries, const std::string& name)
{
  for (const Info& entry : entries)
    if (entry.m_Name == name)
      return &entry;
  return nullptr;
}
}
