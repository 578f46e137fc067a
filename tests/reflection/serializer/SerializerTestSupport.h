#pragma once
// Components, structures and helpers shared by the serializer tests.
#include "core/GameLog.h"
#include "engine/Component.h"
#include "math/Color.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"
#include "reflection/Reflection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace SerializerTest
{
enum class Mode
{
  Walk,
  Run,
  Fly,
};

// A small reflected structure held by value.
struct Surface
{
  float m_Friction = 0.5f;
  bool operator==(const Surface& other) const { return m_Friction == other.m_Friction; }
};

// A component with one member of most kinds; only Speed counts in the
// difference tests, the others keep their defaults there.
class Mover : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Mover>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Mover>(); }

  float m_Speed = 1.0f;
  int m_Count = 0;
  unsigned m_Id = 0;
  bool m_Active = true;
  std::string m_Name = "mover";
  Mode m_Mode = Mode::Walk;
  Math::Vector3D m_Direction;
  Math::Color m_Tint;
  Math::Quaternion m_Turn;
  Surface m_Surface;
  std::vector<int> m_Ids;
  std::vector<std::string> m_Tags;
  std::vector<Surface> m_Layers;
};

// A base with a member and a derived component with an own property, for
// the order of the written entries.
class Walker : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Walker>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Walker>(); }
  float m_Stride = 1.0f;
};

class Runner : public Walker
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Runner>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Runner>(); }
  int GetLevel() const { return m_Level; }
  void SetLevel(int level)
  {
    m_Level = level;
    ++levelSets;
  }
  int m_Level = 1;
  int levelSets = 0;
};

// A component whose record was never given Component as its base.
class Stray : public Component
{
public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Stray>(*this); }
  const Meta::Data* GetType() const override { return &Meta::TypeOf<Stray>(); }
  float m_Weight = 1.0f;
};

// Fills the records of the types above once per test program.
void RegisterTestTypes();

// Captures what the log echoes to standard output.  Reports are answered
// with Retry while it lives, so that every report site keeps reporting.
class ReportCapture
{
public:
  ReportCapture();
  ~ReportCapture();
  std::string Take();

private:
  std::string m_Previous;
  bool m_HadPrevious = false;
  bool m_Taken = false;
};

// How often `part` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& part);

// A path in the test's temporary folder.
std::string TempPath(const std::string& name);

// Reads a whole file as it is on disk.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The serializer's written text for one call of `write`.
template <class Write>
std::string Written(Write write, unsigned depth = 0)
{
  Util::Serializer serializer;
  serializer.OpenWriteText("memory");
  serializer.depth = depth;
  write(serializer);
  return serializer.GetText();
}
}
