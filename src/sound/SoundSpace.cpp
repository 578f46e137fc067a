#include "sound/SoundSpace.h"

#include "engine/Space.h"
#include "reflection/PropertyFamilies.h"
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
  // Scripts reach the space's sound space as space.Sound.
  Meta::TypeOf<Engine::Space>()
    .AddProperty(Meta::Property_get_class_func<Engine::Space, SoundSpace*>::Create(
      "Sound", [](const Engine::Space& space) { return space.GetSystem<SoundSpace>(); }))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
