#include "particles/ParticleSpawner.h"

#include "core/GameLog.h"
#include "core/Random.h"
#include "graphics/ParticleSystem.h"
#include "luabridge/Userdata.h"
#include "math/Color.h"
#include "math/Point2D.h"
#include "reflection/ClassInfo.h"
#include "reflection/MemberRecord.h"
#include "reflection/Registrar.h"

#include <lua.hpp>

#include <cmath>
#include <string>

namespace
{
// Every spawner gives its particles this size and colour; attributes may
// change them.
const Math::Point2D kSpawnSize(0.1f, 0.1f);
const Math::Color kSpawnColor(1.0f, 1.0f, 1.0f, 1.0f);

float FilterAxis(float value, bool positive, bool negative)
{
  if (!positive && !negative)
    return 0.0f;
  if ((value < 0.0f && !negative) || (value > 0.0f && !positive))
    return -value;
  return value;
}
}

Math::Vector3D ParticleHalfAxes::Filter(Math::Vector3D direction) const
{
  direction.x = FilterAxis(direction.x, m_Positive_X, m_Negative_X);
  direction.y = FilterAxis(direction.y, m_Positive_Y, m_Negative_Y);
  direction.z = FilterAxis(direction.z, m_Positive_Z, m_Negative_Z);
  return direction;
}

const Meta::Data* ParticleSpawner::GetType() const
{
  return &Meta::TypeOf<ParticleSpawner>();
}

std::string ParticleSpawner::GetName() const
{
  return GetType()->GetName();
}

void ParticleSpawner::Update(float dt)
{
  m_Elapsed += dt;
  if (m_State == kStart)
  {
    m_CurrentDelay = m_DelayRange ? Util::RandomFloat(m_Delay.x, m_Delay.y) : m_Delay.x;
    m_State = kDelay;
  }
  if (m_State == kDelay && m_Elapsed > m_CurrentDelay)
  {
    m_CurrentDuration =
      m_DurationRange ? Util::RandomFloat(m_Duration.x, m_Duration.y) : m_Duration.x;
    m_Elapsed = 0.0f;
    m_State = kSpawning;
  }
  if (m_State != kSpawning)
    return;

  m_SpawnAccumulator += m_EmitRate * dt;
  // A rate of infinity or NaN would never let the loop end.
  if (!std::isfinite(m_SpawnAccumulator))
    m_SpawnAccumulator = 0.0f;
  // More particles than the emitter holds would be dropped by it anyway: the
  // step makes at most that many, so a huge rate cannot stall the frame.
  const uint32_t limit = m_Emitter ? m_Emitter->m_MaxParticles : 0;
  uint32_t made = 0;
  while (m_SpawnAccumulator > 1.0f && made < limit)
  {
    Spawn();
    m_SpawnAccumulator -= 1.0f;
    ++made;
  }
  if (m_SpawnAccumulator > 1.0f)
    m_SpawnAccumulator = 1.0f;

  if (m_Elapsed > m_CurrentDuration && m_CurrentDuration > 0.0f)
  {
    if (!m_DelayOnlyFirstLoop)
    {
      m_Elapsed = 0.0f;
      m_SpawnAccumulator = 0.0f;
      m_State = kStart;
    }
    else
    {
      m_State = kFinished;
      if (m_Emitter)
        m_Emitter->m_SpawningDone = true;
    }
  }
}

Math::Vector3D ParticleSpawner::GetVelocity() const
{
  if (!m_UseRandomVelocity)
    return m_VelocityBegin;
  const float x = Util::RandomFloat(m_VelocityBegin.x, m_VelocityEnd.x);
  const float y = Util::RandomFloat(m_VelocityBegin.y, m_VelocityEnd.y);
  const float z = Util::RandomFloat(m_VelocityBegin.z, m_VelocityEnd.z);
  return Math::Vector3D(x, y, z);
}

float ParticleSpawner::DrawLifetime() const
{
  return Util::RandomFloat(m_Lifetime.x, m_Lifetime.y);
}

Math::Point3D ParticleSpawner::SystemPosition() const
{
  if (m_Emitter && m_Emitter->GetSystem())
    return m_Emitter->GetSystem()->m_Transform.m_Position;
  return Math::Point3D();
}

void ParticleSpawner::Emit(const Math::Point3D& position, const Math::Vector3D& velocity,
                           float life)
{
  if (m_Emitter)
    m_Emitter->SpawnParticle(position, velocity, kSpawnSize, kSpawnColor, life);
}

void ParticleSpawner::Spawn()
{
  Emit(Math::Point3D(), Math::Vector3D(), DrawLifetime());
}

int ParticleSpawner::GetProperty(lua_State* state, const char* name)
{
  const Meta::Member* member = GetType()->GetMember(name);
  if (!member || !member->GetGetter())
    return 0;
  member->GetGetter()->PushLua(state, this);
  return 1;
}

void ParticleSpawner::SetProperty(const char* name, lua_State* state)
{
  const Meta::Member* member = GetType()->GetMember(name);
  if (!member)
    return;
  const Meta::Data* type = member->GetType();
  // A value of another kind than the member's is a Lua error naming the
  // member, the value's kind and the member's type; the member keeps its value.
  const auto refuseConversion = [&] {
    luaL_error(state, "the spawner's %s cannot take a %s value: it is a %s", name,
               luaL_typename(state, -1), type ? type->GetName().c_str() : "value of no known type");
  };
  switch (lua_type(state, -1))
  {
  case LUA_TSTRING:
    // A text reaches only a text member; anything else would take the
    // string's bytes as its own value.
    if (type == &Meta::TypeOf<std::string>())
    {
      const std::string text(lua_tostring(state, -1));
      member->Set(this, &text);
    }
    else
      refuseConversion();
    return;
  case LUA_TBOOLEAN:
    if (type == &Meta::TypeOf<bool>())
    {
      const bool value = lua_toboolean(state, -1) != 0;
      member->Set(this, &value);
    }
    else
      refuseConversion();
    return;
  case LUA_TNUMBER: {
    const double number = lua_tonumber(state, -1);
    if (type == &Meta::TypeOf<float>())
    {
      const float value = static_cast<float>(number);
      member->Set(this, &value);
    }
    else if (type == &Meta::TypeOf<int>())
    {
      const int value = static_cast<int>(number);
      member->Set(this, &value);
    }
    else if (type == &Meta::TypeOf<unsigned>())
    {
      const unsigned value = static_cast<unsigned>(static_cast<long long>(number));
      member->Set(this, &value);
    }
    else if (type == &Meta::TypeOf<double>())
      member->Set(this, &number);
    else
      refuseConversion();
    return;
  }
  case LUA_TUSERDATA:
    // A value of the member's own class (a Vector3D for VelocityBegin) is
    // stored; any other object is refused.
    if (const Meta::ClassInfo* info = type ? type->GetClassInfo() : nullptr)
      if (!type->IsBuiltin() && luabridge::Userdata::isInstance(state, -1, info->GetLuaClassKey()))
      {
        member->Set(this, luabridge::Userdata::getClass(state, lua_gettop(state),
                                                        info->GetLuaClassKey(), true));
        return;
      }
    refuseConversion();
    return;
  default: refuseConversion(); return;
  }
}

namespace
{
// A member of the spawner that scripts read directly but write through
// ParticleSpawner::SetProperty, which checks the value's type: a wrongly
// typed write is reported and changes nothing, and the script goes on (as
// for the members of the shapes, which scripts reach only by name).
template <class V>
void AddCheckedMember(Meta::Registrar<ParticleSpawner>& r, const std::string& name,
                      V ParticleSpawner::*field)
{
  auto member = Meta::MemberD_class<ParticleSpawner, V>::Create(name, field);
  member->SetReadOnly(true);
  r.AddMember(member).SetExpose().SetSerialize();
}
}

template <>
void Meta::Register<ParticleSpawner>(Meta::Data& record)
{
  Meta::Registrar<ParticleSpawner> r(record, "ParticleSpawner");
  r.ValueHandler();
  r.AddMethod("GetName", &ParticleSpawner::GetName).SetExpose();
  AddCheckedMember(r, "m_Duration", &ParticleSpawner::m_Duration);
  AddCheckedMember(r, "m_DurationRange", &ParticleSpawner::m_DurationRange);
  AddCheckedMember(r, "m_DurationRecalculate", &ParticleSpawner::m_DurationRecalculate);
  AddCheckedMember(r, "m_Delay", &ParticleSpawner::m_Delay);
  AddCheckedMember(r, "m_DelayRange", &ParticleSpawner::m_DelayRange);
  AddCheckedMember(r, "m_DelayOnlyFirstLoop", &ParticleSpawner::m_DelayOnlyFirstLoop);
  AddCheckedMember(r, "m_EmitRate", &ParticleSpawner::m_EmitRate);
  AddCheckedMember(r, "m_Lifetime", &ParticleSpawner::m_Lifetime);
  AddCheckedMember(r, "m_VelocityBegin", &ParticleSpawner::m_VelocityBegin);
  AddCheckedMember(r, "m_VelocityEnd", &ParticleSpawner::m_VelocityEnd);
  AddCheckedMember(r, "m_UseRandomVelocity", &ParticleSpawner::m_UseRandomVelocity);
  r.AddProperty(Meta::Property_class_new<ParticleSpawner>::Create(
                  "Lua_NewProperty", &ParticleSpawner::GetProperty, &ParticleSpawner::SetProperty))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Script);
}
