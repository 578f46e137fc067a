/*
 * Reads particle effects from text files, clones them into live systems and runs those until their
 * emitters have finished. Load fills an archetype with emitters made by the installed factory;
 * CreateInstance and CopyEmitters clone them, and InitializeEmitters has to follow before the
 * clones are used. Update ages the emitters and, once all are finished, marks the system dead and
 * queues it with its graphics space. The last part registers the transform and the system for
 * scripts, which reach emitters by name.
 */
#include "graphics/ParticleSystem.h"

#include "core/FilePlace.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleManager.h"
#include "reflection/Registrar.h"
#include "reflection/ScriptValue.h"
#include "reflection/Serializer.h"

#include <lua.hpp>

#include <algorithm>

namespace
{
// The static is built on the first call, so a factory can be installed however early that happens.
// It is empty until SetEmitterFactory runs.
ParticleSystem::EmitterFactory& Factory()
{
  static ParticleSystem::EmitterFactory factory;
  return factory;
}
}

// ---- ParticleTransform ------------------------------------------------------------

const Meta::Data* ParticleTransform::GetType() const
{
  return &Meta::TypeOf<ParticleTransform>();
}

// ---- ParticleEmitter --------------------------------------------------------------

const Meta::Data* ParticleEmitter::GetType() const
{
  return &Meta::TypeOf<ParticleEmitter>();
}

// Depth starts at 1 because the caller has already consumed the opening brace: "a { b } }" takes
// it to 2, 1 and 0. Braces count even inside a word, but whatever follows the final brace in the
// same word is lost. At the end of the file the loop just stops, and ParticleSystem::Load reports
// the open block.
void ParticleEmitter::Load(Util::Serializer& serializer)
{
  // Words and blocks up to the "}" that closes the body.
  int depth = 1;
  std::string word;
  while (depth > 0 && serializer.stream >> word)
    for (char c : word)
    {
      if (c == '{')
        ++depth;
      else if (c == '}' && --depth == 0)
        break;
    }
}

// A derived emitter has to override this, or its instances would be plain base emitters. The copy
// has no system until AddEmitter sets one.
std::unique_ptr<ParticleEmitter> ParticleEmitter::Clone() const
{
  auto copy = std::make_unique<ParticleEmitter>();
  CopyBaseTo(*copy);
  return copy;
}

void ParticleEmitter::CopyBaseTo(ParticleEmitter& copy) const
{
  copy.m_Name = m_Name;
  copy.m_MaxParticles = m_MaxParticles;
}

// The remaining life falls while spawning goes on too, but finishes the emitter only after
// spawning is done. The test is strict: a life of exactly 0 lasts until the next step with a
// positive dt.
void ParticleEmitter::AgeLife(float dt)
{
  m_LifeLeft -= dt;
  if (m_SpawningDone && m_LifeLeft < 0.0f)
    m_Finished = true;
}

void ParticleEmitter::Update(float dt)
{
  AgeLife(dt);
}

void ParticleEmitter::SpawnParticle(const Math::Point3D&, const Math::Vector3D&,
                                    const Math::Point2D&, const Math::Color&, float)
{
}

// ---- ParticleSystem ---------------------------------------------------------------

ParticleSystem::~ParticleSystem()
{
  // The manager keeps plain pointers to its instances, so this one must leave the list. A manager
  // destroyed first has set m_Manager to null.
  if (m_Manager)
    m_Manager->RemoveInstance(this);
}

const Meta::Data* ParticleSystem::GetType() const
{
  return &Meta::TypeOf<ParticleSystem>();
}

void ParticleSystem::SetEmitterFactory(EmitterFactory factory)
{
  // Affects only files loaded from now on; instances get their emitters through Clone.
  Factory() = std::move(factory);
}

void ParticleSystem::AddEmitter(std::unique_ptr<ParticleEmitter> emitter)
{
  if (!emitter)
    return;
  emitter->SetSystem(this);
  m_Emitters.push_back(std::move(emitter));
}

// Emitters are appended to those already there, so call it on a new system, with the path and the
// archetype flag set beforehand as ParticleManager::ReadArchetype does.
bool ParticleSystem::Load()
{
  Util::Serializer serializer;
  Util::ReadFailure failure;
  if (!serializer.OpenRead(m_FileName, &failure))
  {
    EH_ERROR(Util::CannotRead("particle-system file", m_FileName, failure) +
             "; the particle system has no emitters until the file can be read.");
    return false;
  }
  std::string name;
  // A failed stream (no file, end of file) ends the reading at once.
  while (serializer.stream >> name && name != "}")
  {
    std::unique_ptr<ParticleEmitter> emitter =
      Factory() ? Factory()() : std::make_unique<ParticleEmitter>();
    if (!emitter)
      emitter = std::make_unique<ParticleEmitter>();
    emitter->m_IsArchetype = m_IsArchetype;
    emitter->m_Name = name;
    // The reference stays valid after the move, which hands over the pointer and leaves the
    // emitter where it is.
    ParticleEmitter& added = *emitter;
    AddEmitter(std::move(emitter));
    // The emitter is already in the list, so a name with no block after it still leaves an emitter
    // with its initial values.
    if (!serializer.SeekText("{"))
      break;
    added.Load(serializer);
  }
  // A file that ends inside an emitter's block was cut short (a write still
  // in progress, a damaged copy); the emitter readers cannot always tell.
  const std::size_t openedAt = serializer.UnclosedBlockLine();
  // The emitters read so far stay in the system. A reload discards them on the false result, while
  // the first load of the folder keeps them.
  if (openedAt != 0)
    EH_ERROR("The particle-system file ends inside the block that opens at line " +
             std::to_string(openedAt) + ": it was cut short." +
             Util::PlaceText(m_FileName, openedAt));
  serializer.Close();
  return openedAt == 0;
}

// The copy has no graphics space or manager yet, and its transform starts at the defaults, not at
// this system's values.
std::unique_ptr<ParticleSystem> ParticleSystem::CreateInstance() const
{
  auto copy = std::make_unique<ParticleSystem>();
  copy->m_FileName = m_FileName;
  copy->m_ArchetypeId = m_ArchetypeId;
  copy->m_IsArchetype = false;
  copy->CopyEmitters(*this);
  return copy;
}

// The old emitters are destroyed first, so pointers from GetEmitters end here and other must not
// be this system.
void ParticleSystem::CopyEmitters(const ParticleSystem& other)
{
  m_Emitters.clear();
  for (const auto& emitter : other.m_Emitters)
    AddEmitter(emitter->Clone());
}

void ParticleSystem::InitializeEmitters()
{
  for (const auto& emitter : m_Emitters)
    emitter->Initialize();
}

void ParticleSystem::QueueForDeletion()
{
  // Set even without a space, so that Update does nothing from here on.
  m_Dead = true;
  if (m_Space)
    m_Space->QueueParticleDestroy(this);
}

void ParticleSystem::Update(float dt)
{
  // A dead system is waiting for its space to delete it.
  if (m_Dead)
    return;
  for (const auto& emitter : m_Emitters)
    emitter->Update(dt);
  // Checked after the updates, so an emitter that finishes in this step counts. For an empty list
  // all_of is true, and a system without emitters dies on its first update.
  const bool allFinished = std::all_of(
    m_Emitters.begin(), m_Emitters.end(),
    [](const std::unique_ptr<ParticleEmitter>& emitter) { return emitter->m_Finished; });
  if (allFinished)
    QueueForDeletion();
}

// Does not mark the system dead: Update has to keep running so that the remaining life can run
// out.
void ParticleSystem::Destroy()
{
  if (m_Dead)
    return;
  for (const auto& emitter : m_Emitters)
    emitter->StopSpawning();
}

void ParticleSystem::ForceDestroy()
{
  // The space deletes a system queued twice only once.
  QueueForDeletion();
}

std::vector<ParticleEmitter*> ParticleSystem::GetEmitters() const
{
  std::vector<ParticleEmitter*> emitters;
  emitters.reserve(m_Emitters.size());
  for (const auto& emitter : m_Emitters)
    emitters.push_back(emitter.get());
  return emitters;
}

// Returns the number of values pushed for Lua, 0 when no emitter has the name.
int ParticleSystem::GetProperty(lua_State* state, const char* name)
{
  for (const auto& emitter : m_Emitters)
    if (emitter->m_Name == name)
    {
      Meta::ScriptValue::Push(state, emitter.get());
      return 1;
    }
  return 0;
}

void ParticleSystem::SetProperty(const char* name, lua_State* state)
{
  // Emitters are read by name, never replaced: the script learns at once.
  luaL_error(state,
             "a particle system takes no value for \"%s\": its names are its emitters, "
             "which scripts read but do not replace",
             name);
}

// ---- registration -------------------------------------------------------------------

template <>
void Meta::Register<ParticleTransform>(Meta::Data& record)
{
  Meta::Registrar<ParticleTransform> r(record, "ParticleTransform");
  r.ValueHandler();
  r.AddMember("m_Position", &ParticleTransform::m_Position).SetExpose();
  r.AddMember("m_Rotation", &ParticleTransform::m_Rotation).SetExpose();
  r.AddMember("m_Scale", &ParticleTransform::m_Scale).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleSystem>(Meta::Data& record)
{
  // Systems belong to their spaces: the reflection layer never copies one.
  Meta::Registrar<ParticleSystem> r(
    record, "ParticleSystem", Meta::DerivedClassInfoNoCopyConstructor<ParticleSystem>::Instance());
  r.ValueHandler();
  r.AddMember("m_Transform", &ParticleSystem::m_Transform).SetExpose();
  r.AddMethod("Destroy", &ParticleSystem::Destroy).SetExpose();
  r.AddMethod("ForceDestroy", &ParticleSystem::ForceDestroy).SetExpose();
  r.AddMethod("GetEmitters", &ParticleSystem::GetEmitters).SetExpose();
  // One pair of accessors serves all emitter names, which come from the file and so cannot be
  // registered one by one.
  r.AddProperty(Meta::Property_class_new<ParticleSystem>::Create(
                  "Lua_NewProperty", &ParticleSystem::GetProperty, &ParticleSystem::SetProperty))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Script);
}
