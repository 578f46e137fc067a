#pragma once
// Shared helpers of the reflection tests.
#include "core/GameLog.h"
#include "reflection/Reflection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ReflectionTest
{
// Captures what the log echoes to standard output while it lives (error
// reports among it); reports are answered with Ignore.
class ReportCapture
{
public:
  ReportCapture()
  {
    setenv("EMBERHOLLOW_REPORT_ANSWER", "ignore", 0);
    GameLog::Get().Open("");
    testing::internal::CaptureStdout();
  }
  ~ReportCapture()
  {
    if (!m_Taken)
      testing::internal::GetCapturedStdout();
  }
  std::string Take()
  {
    m_Taken = true;
    return testing::internal::GetCapturedStdout();
  }

private:
  bool m_Taken = false;
};

// A script binding that writes down what the registrations hand to it.
class RecordingBinding : public Meta::ScriptBinding
{
public:
  struct HandOver
  {
    const Meta::Data* record;
    std::string nameAtHandOver;
    int orderKey;
  };

  RecordingBinding() : m_Previous(Meta::SetScriptBinding(this)) {}
  ~RecordingBinding() override { Meta::SetScriptBinding(m_Previous); }

  void BeginRegistration() override { events.push_back("begin"); }
  void AddClass(Meta::Data& record, int orderKey) override
  {
    events.push_back("add " + record.GetName() + " " + std::to_string(orderKey));
    handOvers.push_back({&record, record.GetName(), orderKey});
  }

  std::vector<std::string> events;
  std::vector<HandOver> handOvers;

private:
  Meta::ScriptBinding* m_Previous;
};

// A data-member record with nothing but its name and type, for the table
// and lookup tests.
class NamedMember : public Meta::Member
{
public:
  NamedMember(Meta::Data* type, const std::string& name) : Meta::Member(type, name) {}
};

// A property record with nothing but its name and type.
class NamedProperty : public Meta::Property
{
public:
  NamedProperty(Meta::Data* type, const std::string& name) : Meta::Property(type, name) {}
  Any Get(void*) const override { return Any(); }
  void Set(void*, const void*) const override {}
  bool HasSetter() const override { return false; }
};
}
