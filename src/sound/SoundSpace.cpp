#include "sound/SoundSpace.h"

#include "reflection/Registrar.h"

const Meta::Data* SoundSpace::GetType() const
{
  return &Meta::TypeOf<SoundSpace>();
}

void SoundSpace::Update(float)
{
}

template <>
void Meta::Register<SoundSpace>(Meta::Data& record)
{
  Meta::Registrar<SoundSpace> r(record, "SoundSpace",
                                Meta::DerivedClassInfoNoCopyConstructor<SoundSpace>::Instance());
  r.ValueHandler();
  r.Category("SpaceSystem");
  r.Description("An interface to the sound system for the space");
  r.Parent<System>();
  r.HandOver(Meta::OrderKey::Default);
}
