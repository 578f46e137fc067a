#include "ui/D2DGraphics.h"

#include "core/SingleInstance.h"
#include "reflection/Registrar.h"

namespace Graphics
{
namespace
{
Engine::SingleInstance<D2DGraphics> g_Instance;
}

D2DGraphics& D2DGraphics::Get()
{
  return g_Instance.Get();
}

bool D2DGraphics::Exists()
{
  return g_Instance.Exists();
}

const Meta::Data* D2DGraphics::GetType() const
{
  return &Meta::TypeOf<D2DGraphics>();
}

void D2DGraphics::Update(float)
{
}
}

template <>
void Meta::Register<Graphics::D2DGraphics>(Meta::Data& record)
{
  // Known to files and reflection; scripts get no class for it.
  using Graphics::D2DGraphics;
  Meta::Registrar<D2DGraphics> r(record, "D2DGraphics",
                                 Meta::DerivedClassInfoNoCopyConstructor<D2DGraphics>::Instance());
  r.ValueHandler();
  r.Parent<System>();
}
