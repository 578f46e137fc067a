#pragma once
#include "engine/Component.h"

#include <string>
#include <vector>

// The archetypes one biome may place at a BiomeObject marker, with their
// weights (weight i belongs to archetype i).
class BiomeObjectInfo
{
public:
  BiomeObjectInfo() = default;
  explicit BiomeObjectInfo(std::string name) : m_Name(std::move(name)) {}
  BiomeObjectInfo(const BiomeObjectInfo&) = default;
  BiomeObjectInfo& operator=(const BiomeObjectInfo&) = default;
  virtual ~BiomeObjectInfo() = default;
  virtual const Meta::Data* GetType() const;

  bool operator==(const BiomeObjectInfo& other) const;
  bool operator!=(const BiomeObjectInfo& other) const { return !(*this == other); }

  // The biome the entry applies to.
  std::string m_Name;
  std::vector<std::string> m_Archetypes;
  std::vector<float> m_ArchetypeWeights;
};

// A marker that furnishes a room by its biome: when its object is
// initialised, the entry named as the room manager's current biome draws an
// archetype by weight and a new object of it is created in the marker's
// space at the marker's position.  The marker itself is left as it is.
class BiomeObject : public Component
{
public:
  BiomeObject() = default;
  BiomeObject(const BiomeObject&) = default;
  BiomeObject& operator=(const BiomeObject&) = delete;
  ~BiomeObject() override = default;

  void Initialize() override;
  std::unique_ptr<Component> Clone() const override;
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  std::vector<BiomeObjectInfo> m_BiomeObjectInfos;

private:
  // The archetypes of the markers whose draws placed this object, outermost
  // first: an archetype drawn again on its own chain would place itself
  // without end, so the draw is refused and reported.  Empty for an object
  // no marker placed.
  std::vector<unsigned> m_PlacedBy;
};
