#pragma once
// Components and systems that record what happens to them, for the engine
// frame's tests.
#include "engine/Component.h"
#include "engine/System.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EngineTest
{
// The shared record of life-cycle calls, in order: "<name>:<hook>".
std::vector<std::string>& Journal();
// Calls of one kind in the journal.
int Count(const std::string& entry);

// A component with a name of its own that writes its hooks to the journal.
// Optional actions run inside its hooks.
class Probe : public Component
{
public:
  explicit Probe(std::string name = "probe") : m_Name(std::move(name)) {}
  ~Probe() override;

  void Initialize() override;
  void PostInitialize() override;
  void Uninitialize() override;
  std::unique_ptr<Component> Clone() const override;
  const Meta::Data* GetType() const override;

  const std::string& Name() const { return m_Name; }

  std::function<void(Probe&)> onInitialize;
  std::function<void(Probe&)> onDestroy;

private:
  std::string m_Name;
};

// A second component type that requires "Probe".
class Dependent : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Dependent>(*this); }
  const Meta::Data* GetType() const override;
};

// A system that writes "<name>" to the journal on every update and keeps the
// dt it was given.  Its type record is the one passed in.
class ProbeSystem : public System
{
public:
  ProbeSystem(std::string name, const Meta::Data* type) : m_Name(std::move(name)), m_Type(type) {}
  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override { return m_Type; }

  std::vector<float> dts;
  std::function<void()> onUpdate;

private:
  std::string m_Name;
  const Meta::Data* m_Type;
};

// Fills the records of the test types and enters the components in the
// registry (once per process).
void RegisterTestTypes();
// A record of its own for a probe system, named as given.
const Meta::Data* ProbeSystemType(const std::string& name);
}
