/*
 * Fills in the reflection record of Biome, the same one that GetType returns.
 */
#include "rooms/Biome.h"

#include "reflection/Registrar.h"

const Meta::Data* Biome::GetType() const
{
  return &Meta::TypeOf<Biome>();
}

template <>
void Meta::Register<Biome>(Meta::Data& record)
{
  Meta::Registrar<Biome> r(record, "Biome");
  r.ValueHandler();
  r.Category("Rooms");
  r.Constructor<>();
  // Serialized but not exposed, unlike m_GridSize of Room.
  r.AddMember("m_RoomColor", &Biome::m_RoomColor).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
