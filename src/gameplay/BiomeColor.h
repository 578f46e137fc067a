#pragma once
#include "engine/Component.h"
#include "math/Color.h"

#include <string>
#include <vector>

// The colours of one biome for a BiomeColor: candidate mesh and light
// colours with their weights (weight i belongs to colour i) and which of
// them apply.
class BiomeColorInfo
{
public:
  BiomeColorInfo() = default;
  explicit BiomeColorInfo(std::string name) : m_Name(std::move(name)) {}
  BiomeColorInfo(const BiomeColorInfo&) = default;
  BiomeColorInfo& operator=(const BiomeColorInfo&) = default;
  virtual ~BiomeColorInfo() = default;
  virtual const Meta::Data* GetType() const;

  bool operator==(const BiomeColorInfo& other) const;
  bool operator!=(const BiomeColorInfo& other) const { return !(*this == other); }

  // Colour the mesh (and, with UseSameColor, the light) from the mesh list.
  bool m_UseMesh = false;
  // Colour the light from the light list.
  bool m_UseLight = false;
  // The light takes the mesh's colour; the light list is not used.
  bool m_UseSameColor = false;
  // The biome the entry applies to.
  std::string m_Name;
  std::vector<Math::Color> m_MeshColors;
  std::vector<Math::Color> m_LightColors;
  std::vector<float> m_MeshWeights;
  std::vector<float> m_LightWeights;
};

// Tints its object by the biome of the room being built: when the object is
// initialised, the entry named as the room manager's current biome draws a
// colour by weight for the object's Mesh and one for its Light (or gives the
// light the mesh's colour).  Objects of biomes without an entry keep their
// colours.
class BiomeColor : public Component
{
public:
  BiomeColor() = default;
  BiomeColor(const BiomeColor&) = default;
  BiomeColor& operator=(const BiomeColor&) = delete;
  ~BiomeColor() override = default;

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  // The colour drawn by weight from a list; opaque black (and no draw) for
  // an empty list.
  static Math::Color DrawColor(const std::vector<Math::Color>& colors,
                               const std::vector<float>& weights);

  std::vector<BiomeColorInfo> m_BiomeColorInfos;
};
