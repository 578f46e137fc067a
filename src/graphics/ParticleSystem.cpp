#include "graphics/ParticleSystem.h"

#include "core/GameLog.h"
#include "graphics/GraphicsSpace.h"
#include "graphics/ParticleManager.h"
#include "reflection/Registrar.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace
{
ParticleSystem::EmitterFactory& Factory()
{
  static ParticleSystem::EmitterFactory factory;
  return factory;
}
}

const Meta::Data* ParticleEmitter::GetType() const
{
  return &Meta::TypeOf<ParticleEmitter>();
}

ParticleSystem::~ParticleSystem()
{
  if (m_Manager)
    m_Manager->RemoveInstance(this);
}

const Meta::Data* ParticleSystem::GetType() const
{
  return &Meta::TypeOf<ParticleSystem>();
}

void ParticleSystem::SetEmitterFactory(EmitterFactory factory)
{
  Factory() = std::move(factory);
}

void ParticleSystem::AddEmitter(std::unique_ptr<ParticleEmitter> emitter)
{
  if (!emitter)
    return;
  emitter->SetSystem(this);
  m_Emitters.push_back(std::move(emitter));
}

void ParticleSystem::Load()
{
  std::ifstream file(m_Path, std::ios::binary);
  if (!file)
  {
    EH_WARNING("The particle system " + m_Path + " cannot be read");
    return;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();

  size_t at = 0;
  int line = 1;
  auto skipSpace = [&]() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    {
      if (text[at] == '\n')
        ++line;
      ++at;
    }
  };
  while (true)
  {
    skipSpace();
    if (at >= text.size())
      return;
    const int nameLine = line;
    const size_t nameStart = at;
    while (at < text.size() && text[at] != '{' &&
           !std::isspace(static_cast<unsigned char>(text[at])))
      ++at;
    const std::string name = text.substr(nameStart, at - nameStart);
    skipSpace();
    if (at >= text.size() || text[at] != '{')
    {
      EH_WARNING(m_Path + "(" + std::to_string(line) + "): \"{\" expected after the emitter " +
                 name);
      return;
    }
    ++at;
    const size_t bodyStart = at;
    int depth = 1;
    while (at < text.size())
    {
      if (text[at] == '\n')
        ++line;
      else if (text[at] == '{')
        ++depth;
      else if (text[at] == '}' && --depth == 0)
        break;
      ++at;
    }
    const std::string body = text.substr(bodyStart, at - bodyStart);
    if (Factory())
      AddEmitter(Factory()(name, body, m_Path, nameLine));
    else
      AddEmitter(std::make_unique<ParticleEmitter>(name, body));
    if (at >= text.size())
      return;
    ++at;
  }
}

std::unique_ptr<ParticleSystem> ParticleSystem::CreateInstance() const
{
  auto copy = std::make_unique<ParticleSystem>();
  copy->m_Path = m_Path;
  copy->m_ArchetypeNumber = m_ArchetypeNumber;
  copy->m_Archetype = false;
  copy->m_Position = m_Position;
  copy->m_Rotation = m_Rotation;
  copy->m_Scale = m_Scale;
  copy->CopyEmitters(*this);
  return copy;
}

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

void ParticleSystem::Update(float dt)
{
  // A system queued for destruction shows nothing more.
  if (m_Destroyed)
    return;
  for (const auto& emitter : m_Emitters)
    emitter->Update(dt);
}

void ParticleSystem::ForceDestroy()
{
  m_Destroyed = true;
  if (m_Space)
    m_Space->QueueParticleDestroy(this);
}

template <>
void Meta::Register<ParticleEmitter>(Meta::Data& record)
{
  Meta::Registrar<ParticleEmitter> r(
    record, "ParticleEmitter", Meta::DerivedClassInfoNoConstructors<ParticleEmitter>::Instance());
  r.ValueHandler();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleSystem>(Meta::Data& record)
{
  Meta::Registrar<ParticleSystem> r(
    record, "ParticleSystem", Meta::DerivedClassInfoNoCopyConstructor<ParticleSystem>::Instance());
  r.ValueHandler();
  r.AddMethod("ForceDestroy", &ParticleSystem::ForceDestroy).SetExpose();
  r.HandOver(Meta::OrderKey::Script);
}
