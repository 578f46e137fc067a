#pragma once
// The classes the value tests bind: a probe with a data member, a property
// and a method of every kind of value that crosses the script boundary.
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Vector3D.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

enum class ProbeMode
{
  Off = 0,
  On = 1,
  Auto = 2,
};
struct EnumRegisterProbeMode
{
};

class Probe
{
public:
  virtual ~Probe() = default;

  // Data members.
  float m_Speed = 1.5f;
  int m_Count = -3;
  unsigned m_Id = 4294967295u;
  bool m_Flag = false;
  double m_Ratio = 0.25;
  char m_Letter = 'q';
  unsigned char m_Byte = 200;
  short m_Small = -5;
  std::string m_Name = "probe";
  Math::Vector3D m_Velocity{1.0f, 2.0f, 3.0f};
  ProbeMode m_Mode = ProbeMode::On;
  Probe* m_Next = nullptr;
  float m_Fixed = 9.0f;
  std::vector<int> m_Numbers{4, 5, 6};
  std::vector<float> m_Weights{0.5f};
  std::vector<std::string> m_Words{"one", std::string("tw\0o", 4)};
  std::vector<Math::Point2D> m_Points{Math::Point2D(1.0f, 2.0f)};
  std::vector<std::vector<int>> m_Grid{{1, 2}, {}};
  std::map<std::string, int> m_Table{{"a", 1}};
  std::pair<int, std::string> m_Pair{7, "seven"};

  // Properties.
  Math::Vector3D GetDirection() const { return m_Direction; }
  void SetDirection(const Math::Vector3D& direction) { m_Direction = direction; }
  const Math::Color& GetTint() const { return m_Tint; }
  unsigned GetBig() const { return m_Big; }
  void SetBig(unsigned big) { m_Big = big; }
  bool GetOn() const { return m_On; }
  void SetOn(bool on) { m_On = on; }
  std::vector<int> GetList() const { return m_Numbers; }

  // Methods.
  bool TakeBool(bool value) { return value; }
  std::string TakeString(const std::string& text)
  {
    return text + "|" + std::to_string(text.size());
  }
  int TakeInt(int value) { return value; }
  float TakeNumber(float value) { return value; }
  int TakeIntRef(const int& value) { return value; }
  unsigned EchoUnsigned(unsigned value)
  {
    m_LastUnsigned = value;
    return value;
  }
  unsigned GetLastUnsigned() const { return m_LastUnsigned; }
  unsigned MaxUnsigned() const { return 4294967295u; }
  bool IsNullProbe(Probe* probe) const { return probe == nullptr; }
  bool IsNullText(const char* text) const { return text == nullptr; }
  float VectorLength(const Math::Vector3D& vector) const { return vector.Length(); }
  Math::Vector3D MakeVector() const { return m_Velocity; }
  Probe& Self() { return *this; }
  std::string WithZero() const { return std::string("ab\0cd", 5); }
  std::vector<Probe*> Neighbours() { return {this, nullptr, this}; }
  std::vector<std::vector<int>> Nested() const { return m_Grid; }
  std::map<std::string, int> TableCopy() const { return m_Table; }
  ProbeMode GetModeValue() const { return m_Mode; }
  void SetModeValue(ProbeMode mode) { m_Mode = mode; }
  int Sum(int a, int b) const { return a + b; }
  std::string Describe(const std::string& text) const { return "text " + text; }
  std::string Describe(float a, float b) const { return "numbers " + std::to_string(int(a + b)); }
  std::string Describe(const Math::Vector3D&) const { return "vector"; }
  std::string Describe(Probe*) const { return "probe"; }
  std::string DescribePlain(const std::string& text) const { return "plain " + text; }
  int Raw(lua_State* state);
  static int Twice(int value) { return 2 * value; }

  static float s_Limit;
  static int s_Level;

private:
  Math::Vector3D m_Direction{0.0f, 0.0f, 1.0f};
  Math::Color m_Tint{0.2f, 0.4f, 0.6f, 1.0f};
  unsigned m_Big = 3000000000u;
  bool m_On = true;
  unsigned m_LastUnsigned = 0;
};

class ProbeChild : public Probe
{
public:
  float m_Extra = 4.0f;
};

// An object that takes names scripts give it (numbers only), with one data
// member of its own and two properties whose functions move their values
// through the Lua stack themselves.
class Bag
{
public:
  virtual ~Bag() = default;

  // The handlers of names the class does not bind.
  int GetField(lua_State* state, const char* key);
  void SetField(const char* key, lua_State* state);

  float m_Weight = 2.0f;
  std::map<std::string, double> m_Fields;
  int m_Counter = 0;
  Probe* m_Friend = nullptr;
};

// The same handlers reached through a script part at offset 0, which binds nothing.
class SealedBag : public Bag
{
};

// Registers the probe classes (and their enumeration) once.
void RegisterProbes();
