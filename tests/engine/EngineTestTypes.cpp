/*
 * Gives the engine tests a component and a system whose hooks append lines to one process-wide
 * journal, so a test can assert which calls happened and in what order. Entries stay there from
 * one test to the next until a caller clears them. The optional callbacks run after the entry is
 * written, so anything they journal comes later. Components can be made by name only once
 * RegisterTestTypes has run.
 */
#include "EngineTestTypes.h"

#include "reflection/Registrar.h"

#include <algorithm>
#include <deque>

namespace EngineTest
{
std::vector<std::string>& Journal()
{
  static std::vector<std::string> journal;
  return journal;
}

int Count(const std::string& entry)
{
  return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry));
}

Probe::~Probe()
{
  Journal().push_back(m_Name + ":destroyed");
  if (onDestroy)
    onDestroy(*this);
}

void Probe::Initialize()
{
  Journal().push_back(m_Name + ":Initialize");
  if (onInitialize)
    onInitialize(*this);
}

void Probe::PostInitialize()
{
  Journal().push_back(m_Name + ":PostInitialize");
}

void Probe::Uninitialize()
{
  Journal().push_back(m_Name + ":Uninitialize");
}

std::unique_ptr<Component> Probe::Clone() const
{
  // The clone is built afresh from the name, so no Component base state comes along; the two
  // callbacks have to be copied by hand.
  auto clone = std::make_unique<Probe>(m_Name);
  clone->onInitialize = onInitialize;
  clone->onDestroy = onDestroy;
  return clone;
}

const Meta::Data* Probe::GetType() const
{
  return &Meta::TypeOf<Probe>();
}

const Meta::Data* Dependent::GetType() const
{
  return &Meta::TypeOf<Dependent>();
}

void ProbeSystem::Update(float dt)
{
  Journal().push_back(m_Name);
  dts.push_back(dt);
  if (onUpdate)
    onUpdate();
}

void ProbeSystem::Initialize()
{
  Journal().push_back(m_Name + ":Initialize");
}

void RegisterTestTypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  {
    Meta::Registrar<Probe> r(Meta::TypeOf<Probe>(), "Probe");
    r.Parent<Component>();
    Component::RegisterComponentType<Probe>("Probe", &Meta::TypeOf<Probe>());
  }
  {
    Meta::Registrar<Dependent> r(Meta::TypeOf<Dependent>(), "Dependent");
    r.Parent<Component>();
    Component::AddDependency("Dependent", "Probe");
    Component::RegisterComponentType<Dependent>("Dependent", &Meta::TypeOf<Dependent>());
  }
}

const Meta::Data* ProbeSystemType(const std::string& name)
{
  // Records live for the whole run; one per name.
  static std::deque<Meta::Data> records;
  // A deque does not move its elements when it grows at the end, so pointers returned earlier stay
  // valid.
  for (const Meta::Data& record : records)
    if (record.GetName() == name)
      return &record;
  records.emplace_back();
  records.back().Init(name, sizeof(ProbeSystem), nullptr, false, false);
  return &records.back();
}
}
