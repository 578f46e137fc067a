/*
 * Registers a small class with constructors, member and static methods and an overload, then calls
 * some of the methods through their records with Any arguments. Compiling the registration is half
 * the check, since it instantiates the templates for value, reference, pointer and string
 * signatures. The test runs Register itself, which must come before the first GetMethod.
 */
#include "reflection/Reflection.h"
#include <gtest/gtest.h>

namespace
{
struct Probe
{
  float value = 1.0f;
  float Get() const { return value; }
  void Set(float v) { value = v; }
  Probe& Self() { return *this; }
  Probe* Pointer() { return this; }
  static int Twice(int x) { return 2 * x; }
  std::string Name(const std::string& a, const char* b) { return a + b; }
};
}

template <>
void Meta::Register<Probe>(Meta::Data& record)
{
  Meta::Registrar<Probe> r(record, "CompileProbe");
  r.ValueHandler();
  r.Constructor<>();
  r.Constructor<float>();
  r.AddMethod("Get", &Probe::Get).SetExpose();
  r.AddMethod("Set", &Probe::Set).SetExpose();
  r.AddMethod("Self", &Probe::Self);
  r.AddMethod("Pointer", &Probe::Pointer);
  r.AddMethod("Name", &Probe::Name);
  r.AddStaticMethod("Twice", &Probe::Twice);
  r.AddOverload<1>("Set", &Probe::Set).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

TEST(ReflectionCompile, Builds)
{
  Meta::Register<Probe>(Meta::TypeOf<Probe>());
  Probe p;
  Any f(2.5f);
  std::vector<Any*> args{&f};
  Meta::TypeOf<Probe>().GetMethod("Set")->Invoke(AnyRef(p), args);
  EXPECT_EQ(p.value, 2.5f);
  Any r = Meta::TypeOf<Probe>().GetMethod("Get")->Invoke(AnyRef(p));
  EXPECT_EQ(r.Get<float>(), 2.5f);
  Any s("x");
  // FromPointer holds the character pointer itself, for the const char* parameter; the first
  // argument serves the std::string reference.
  Any c = Any::FromPointer("y");
  std::vector<Any*> two{&s, &c};
  Any n = Meta::TypeOf<Probe>().GetMethod("Name")->Invoke(AnyRef(p), two);
  EXPECT_EQ(n.Get<std::string>(), "xy");
  Any ptr = Meta::TypeOf<Probe>().GetMethod("Pointer")->Invoke(AnyRef(p));
  EXPECT_EQ(ptr.GetPointer<Probe>(), &p);
}
