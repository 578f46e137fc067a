// Type records of the math value types: script name, category "Math", script
// constructors, data members (for scripts and files) and methods (for
// scripts), in the order in which scripts, files, the editor and the HTML
// reference see them.  Every routine has its place in the ordered
// registration list of app/TypeList.cpp.

#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Quaternion.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"
#include "reflection/Registrar.h"

namespace
{
using Meta::OrderKey::Default;

// The overload groups of the points' operators.
constexpr int kMinusGroup = 0;
// Point3D uses this group together with kMinusGroup, so the two numbers must differ to keep its
// plus overloads apart from its minus overloads.
constexpr int kPlusGroup = 1;
// May repeat the 0 of kMinusGroup because no type here uses both: Quaternion, the one user of this
// group, registers its two minus forms with AddMethod.
constexpr int kTimesGroup = 0;

// Steps 1 to 5.1 shared by every math type: value handler and category.
template <class T>
void Begin(Meta::Registrar<T>& r)
{
  // Every routine calls this straight after making its Registrar, before any constructor, member
  // or method is entered.
  r.ValueHandler();
  r.Category("Math");
}

// Pairs names with member pointers by position. The list fills an array with exactly one entry per
// field, so a surplus name does not compile, but a forgotten one becomes a null pointer.
template <class T, class... Fields>
void AddComponents(Meta::Registrar<T>& r, const char* const (&names)[sizeof...(Fields)],
                   Fields... fields)
{
  // The fold over the comma operator runs left to right, which makes the shared index dependable:
  // with {"x", "y"} the first field takes names[0], the second names[1], and they are registered
  // in that order.
  int i = 0;
  (r.AddMember(names[i++], fields).SetExpose().SetSerialize(), ...);
}

// The copy assignment, registered as "operator=".
template <class T>
constexpr T& (T::*kAssign)(const T&) = &T::operator=;

// Binary operators of a type with itself or with a float, chosen among the
// overloads of the same name.
template <class T, class Arg = const T&>
constexpr T (T::*Binary(T (T::*function)(Arg) const))(Arg) const
{
  // Nothing is converted; the parameter type alone makes the compiler pick, from an overloaded
  // operator name, the const member that takes one Arg and returns T.
  // Binary<Vector>(&Vector::operator-) selects the minus that takes another vector, Binary<Vector,
  // float>(&Vector::operator/) the division by a float.
  return function;
}

// The closing part of the method list that Vector2D, Vector3D and Vector4D share. An entry added
// here appears in all three, and each of them must have the member or its routine no longer
// compiles.
template <class Vector>
void AddVectorTail(Meta::Registrar<Vector>& r)
{
  r.AddMethod("AngleWithVector", &Vector::AngleWithVector).SetExpose();
  r.AddMethod("Length", &Vector::Length).SetExpose();
  r.AddMethod("LengthSquare", &Vector::LengthSquare).SetExpose();
  r.AddMethod("Zero", &Vector::Zero).SetExpose();
  r.AddMethod("Print", &Vector::Print).SetExpose();
  // A bare address like this works while the class has one member of that name. Once a second
  // overload is added, the entry needs Binary or a cast to say which one is meant.
  r.AddMethod("operator==", &Vector::operator==).SetExpose();
  r.AddMethod("operator-", Binary<Vector>(&Vector::operator-)).SetExpose();
  r.AddMethod("operator+", Binary<Vector>(&Vector::operator+)).SetExpose();
  r.AddMethod("operator/", Binary<Vector, float>(&Vector::operator/)).SetExpose();
  r.AddMethod("operator*", Binary<Vector, float>(&Vector::operator*)).SetExpose();
  // kAssign names the const T& form explicitly, so the entry stays unambiguous even for a class
  // that also has a move assignment.
  r.AddMethod("operator=", kAssign<Vector>).SetExpose();
  r.AddMethod("operator<", &Vector::operator<).SetExpose();
  r.AddMethod("operator<=", &Vector::operator<=).SetExpose();
}

// Used by all eight types, directly after their data members, so both checks open every method
// list.
template <class T>
void AddNanChecks(Meta::Registrar<T>& r)
{
  r.AddMethod("IsNAN", &T::IsNAN).SetExpose();
  r.AddMethod("BreakOnNAN", &T::BreakOnNAN).SetExpose();
}
}

// Shows the sequence that the other routines follow too: Registrar, Begin, constructors, data
// members, methods, and HandOver as the last call, once the record has all its entries.
template <>
void Meta::Register<Math::Vector2D>(Meta::Data& record)
{
  using Math::Vector2D;
  Meta::Registrar<Vector2D> r(record, "Vector2D");
  Begin(r);
  // Constructors are given by their parameter types, because C++ has no way to take a
  // constructor's address. The three forms are default, by component and copy.
  r.Constructor<>();
  r.Constructor<float, float>();
  r.Constructor<const Vector2D&>();
  AddComponents(r, {"x", "y"}, &Vector2D::x, &Vector2D::y);
  AddNanChecks(r);
  // The methods that differ between the vector types come before the shared tail; this one has no
  // CrossProduct, unlike Vector3D and Vector4D.
  r.AddMethod("Normalize", &Vector2D::Normalize).SetExpose();
  r.AddMethod("Reflect", &Vector2D::Reflect).SetExpose();
  r.AddMethod("DotProduct", &Vector2D::DotProduct).SetExpose();
  AddVectorTail(r);
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Point2D>(Meta::Data& record)
{
  using Math::Point2D;
  using Math::Vector2D;
  Meta::Registrar<Point2D> r(record, "Point2D");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float>();
  r.Constructor<const Point2D&>();
  AddComponents(r, {"x", "y"}, &Point2D::x, &Point2D::y);
  AddNanChecks(r);
  r.AddMethod("ToVector", &Point2D::ToVector).SetExpose();
  r.AddMethod("Zero", &Point2D::Zero).SetExpose();
  r.AddMethod("DistanceSquared", &Point2D::DistanceSquared).SetExpose();
  r.AddMethod("Distance", &Point2D::Distance).SetExpose();
  r.AddMethod("Print", &Point2D::Print).SetExpose();
  r.AddMethod("operator==", &Point2D::operator==).SetExpose();
  // Two forms under one script name, told apart by the argument: point minus point gives a
  // Vector2D, point minus vector gives a Point2D. Each needs its cast, since the bare name would
  // be ambiguous, and both must carry the same group.
  r.AddOverload<kMinusGroup>(
     "operator-", static_cast<Vector2D (Point2D::*)(const Point2D&) const>(&Point2D::operator-))
    .SetExpose();
  r.AddOverload<kMinusGroup>(
     "operator-", static_cast<Point2D (Point2D::*)(const Vector2D&) const>(&Point2D::operator-))
    .SetExpose();
  // One form only, so neither a cast nor a group is needed, in contrast to the plus of Point3D.
  r.AddMethod("operator+", &Point2D::operator+).SetExpose();
  r.AddMethod("operator=", kAssign<Point2D>).SetExpose();
  r.AddMethod("operator<", &Point2D::operator<).SetExpose();
  r.AddMethod("operator<=", &Point2D::operator<=).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Vector3D>(Meta::Data& record)
{
  using Math::Vector3D;
  Meta::Registrar<Vector3D> r(record, "Vector3D");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float, float>();
  r.Constructor<const Vector3D&>();
  AddComponents(r, {"x", "y", "z"}, &Vector3D::x, &Vector3D::y, &Vector3D::z);
  AddNanChecks(r);
  r.AddMethod("Normalize", &Vector3D::Normalize).SetExpose();
  // Vector3D is the only vector type here that offers scripts a conversion to a point.
  r.AddMethod("ToPoint", &Vector3D::ToPoint).SetExpose();
  r.AddMethod("CrossProduct", &Vector3D::CrossProduct).SetExpose();
  r.AddMethod("Reflect", &Vector3D::Reflect).SetExpose();
  r.AddMethod("DotProduct", &Vector3D::DotProduct).SetExpose();
  AddVectorTail(r);
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Point3D>(Meta::Data& record)
{
  using Math::Point3D;
  using Math::Vector3D;
  Meta::Registrar<Point3D> r(record, "Point3D");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float, float>();
  r.Constructor<const Point3D&>();
  AddComponents(r, {"x", "y", "z"}, &Point3D::x, &Point3D::y, &Point3D::z);
  AddNanChecks(r);
  r.AddMethod("ToVector", &Point3D::ToVector).SetExpose();
  r.AddMethod("Zero", &Point3D::Zero).SetExpose();
  r.AddMethod("DistanceSquared", &Point3D::DistanceSquared).SetExpose();
  r.AddMethod("Distance", &Point3D::Distance).SetExpose();
  r.AddMethod("operator==", &Point3D::operator==).SetExpose();
  // As in Point2D, the result type follows the argument: a point gives a Vector3D, a vector gives
  // a Point3D.
  r.AddOverload<kMinusGroup>(
     "operator-", static_cast<Vector3D (Point3D::*)(const Point3D&) const>(&Point3D::operator-))
    .SetExpose();
  r.AddOverload<kMinusGroup>(
     "operator-", static_cast<Point3D (Point3D::*)(const Vector3D&) const>(&Point3D::operator-))
    .SetExpose();
  // Unlike minus, both plus forms return a Point3D; they differ in the argument alone.
  r.AddOverload<kPlusGroup>(
     "operator+", static_cast<Point3D (Point3D::*)(const Point3D&) const>(&Point3D::operator+))
    .SetExpose();
  r.AddOverload<kPlusGroup>(
     "operator+", static_cast<Point3D (Point3D::*)(const Vector3D&) const>(&Point3D::operator+))
    .SetExpose();
  r.AddMethod("MakeEqual", &Point3D::MakeEqual).SetExpose();
  r.AddMethod("operator/", &Point3D::operator/).SetExpose();
  r.AddMethod("operator*", &Point3D::operator*).SetExpose();
  r.AddMethod("operator=", kAssign<Point3D>).SetExpose();
  r.AddMethod("operator<", &Point3D::operator<).SetExpose();
  r.AddMethod("operator<=", &Point3D::operator<=).SetExpose();
  // "__print" and "Print" are bound to two different members, so changing one does not change the
  // other.
  r.AddMethod("__print", &Point3D::PrintToStdout).SetExpose();
  r.AddMethod("Print", &Point3D::Print).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Color>(Meta::Data& record)
{
  using Math::Color;
  Meta::Registrar<Color> r(record, "Color");
  Begin(r);
  r.Constructor<>();
  // Takes whole-number channels, while the properties below exchange them as floats.
  r.Constructor<unsigned, unsigned, unsigned, unsigned>();
  r.Constructor<const Color&>();
  // The channels in 0..255 units, for scripts and files.
  r.AddProperty(
     Meta::Property_class<Color, float, float>::Create("r", &Color::GetR255, &Color::SetR255))
    .SetExpose()
    .SetSerialize();
  // Bound to a getter and a setter instead of a field address as in AddComponents, so script and
  // file access runs through GetG255 and SetG255, and the name "g" does not depend on how the
  // class stores the channel.
  r.AddProperty(
     Meta::Property_class<Color, float, float>::Create("g", &Color::GetG255, &Color::SetG255))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Color, float, float>::Create("b", &Color::GetB255, &Color::SetB255))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Color, float, float>::Create("a", &Color::GetA255, &Color::SetA255))
    .SetExpose()
    .SetSerialize();
  AddNanChecks(r);
  r.AddMethod("Zero", &Color::Zero).SetExpose();
  r.AddMethod("operator==", &Color::operator==).SetExpose();
  r.AddMethod("operator-", &Color::operator-).SetExpose();
  r.AddMethod("operator*", &Color::operator*).SetExpose();
  r.AddMethod("operator/", &Color::operator/).SetExpose();
  r.AddMethod("operator+", &Color::operator+).SetExpose();
  r.AddMethod("operator=", kAssign<Color>).SetExpose();
  r.AddMethod("operator<", &Color::operator<).SetExpose();
  r.AddMethod("operator<=", &Color::operator<=).SetExpose();
  r.AddMethod("__print", &Color::PrintToStdout).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Quaternion>(Meta::Data& record)
{
  using Math::Point3D;
  using Math::Quaternion;
  using Math::Vector3D;
  Meta::Registrar<Quaternion> r(record, "Quaternion");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float, float, float>();
  // Stands where the other types register their copy constructor; Quaternion is the only one here
  // without a copy constructor for scripts.
  r.Constructor<const Vector3D&, float>();
  // The scalar part w comes last in both lists; names and pointers must be reordered together, or
  // a value would be filed under another component's name.
  AddComponents(r, {"x", "y", "z", "w"}, &Quaternion::x, &Quaternion::y, &Quaternion::z,
                &Quaternion::w);
  AddNanChecks(r);
  r.AddMethod("RotateX", &Quaternion::RotateX).SetExpose();
  r.AddMethod("RotateY", &Quaternion::RotateY).SetExpose();
  r.AddMethod("RotateZ", &Quaternion::RotateZ).SetExpose();
  r.AddMethod("GetEulerAngles", &Quaternion::GetEulerAngles).SetExpose();
  r.AddMethod("Normalize", &Quaternion::Normalize).SetExpose();
  r.AddMethod("Slerp", &Quaternion::Slerp).SetExpose();
  r.AddMethod("Squad", &Quaternion::Squad).SetExpose();
  r.AddMethod("DotProduct", &Quaternion::DotProduct).SetExpose();
  r.AddMethod("Length", &Quaternion::Length).SetExpose();
  r.AddMethod("LengthSquare", &Quaternion::LengthSquare).SetExpose();
  r.AddMethod("Identity", &Quaternion::Identity).SetExpose();
  r.AddMethod("Print", &Quaternion::Print).SetExpose();
  r.AddMethod("RotatePoint", &Quaternion::RotatePoint).SetExpose();
  r.AddMethod("MultVec", &Quaternion::MultVec).SetExpose();
  r.AddMethod("RotateVector", &Quaternion::RotateVector).SetExpose();
  r.AddMethod("operator==", &Quaternion::operator==).SetExpose();
  r.AddMethod("operator!=", &Quaternion::operator!=).SetExpose();
  // Binary and unary minus share one C++ name, and the casts separate them by signature. The unary
  // form gets the script name "operator-()" of its own instead of joining an overload group.
  r.AddMethod("operator-", static_cast<Quaternion (Quaternion::*)(const Quaternion&) const>(
                             &Quaternion::operator-))
    .SetExpose();
  r.AddMethod("operator-()",
              static_cast<Quaternion (Quaternion::*)() const>(&Quaternion::operator-))
    .SetExpose();
  r.AddMethod("operator+", &Quaternion::operator+).SetExpose();
  // Three forms in one group, where the result has the type of the argument: a Quaternion, a
  // Vector3D or a Point3D. A further form needs the same name, the same group and its own cast.
  r.AddOverload<kTimesGroup>(
     "operator*",
     static_cast<Quaternion (Quaternion::*)(const Quaternion&) const>(&Quaternion::operator*))
    .SetExpose();
  r.AddOverload<kTimesGroup>(
     "operator*",
     static_cast<Vector3D (Quaternion::*)(const Vector3D&) const>(&Quaternion::operator*))
    .SetExpose();
  r.AddOverload<kTimesGroup>(
     "operator*",
     static_cast<Point3D (Quaternion::*)(const Point3D&) const>(&Quaternion::operator*))
    .SetExpose();
  r.AddMethod("operator=", kAssign<Quaternion>).SetExpose();
  // Static members have ordinary function pointers, not member pointers, hence AddStaticMethod;
  // they need no Quaternion object to be called on.
  r.AddStaticMethod("CreateFromEuler", &Quaternion::CreateFromEuler).SetExpose();
  r.AddStaticMethod("CreateFromVectors", &Quaternion::CreateFromVectors).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Vector4D>(Meta::Data& record)
{
  using Math::Vector4D;
  Meta::Registrar<Vector4D> r(record, "Vector4D");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float, float, float>();
  r.Constructor<const Vector4D&>();
  // Four names for four pointers, in the same order as for Quaternion and Point4D.
  AddComponents(r, {"x", "y", "z", "w"}, &Vector4D::x, &Vector4D::y, &Vector4D::z, &Vector4D::w);
  AddNanChecks(r);
  r.AddMethod("Normalize", &Vector4D::Normalize).SetExpose();
  r.AddMethod("CrossProduct", &Vector4D::CrossProduct).SetExpose();
  r.AddMethod("Reflect", &Vector4D::Reflect).SetExpose();
  r.AddMethod("DotProduct", &Vector4D::DotProduct).SetExpose();
  AddVectorTail(r);
  r.HandOver(Default);
}

template <>
void Meta::Register<Math::Point4D>(Meta::Data& record)
{
  using Math::Point4D;
  using Math::Vector4D;
  Meta::Registrar<Point4D> r(record, "Point4D");
  Begin(r);
  r.Constructor<>();
  r.Constructor<float, float, float, float>();
  r.Constructor<const Point4D&>();
  AddComponents(r, {"x", "y", "z", "w"}, &Point4D::x, &Point4D::y, &Point4D::z, &Point4D::w);
  AddNanChecks(r);
  r.AddMethod("ToVector", &Point4D::ToVector).SetExpose();
  r.AddMethod("Zero", &Point4D::Zero).SetExpose();
  r.AddMethod("DistanceSquared", &Point4D::DistanceSquared).SetExpose();
  r.AddMethod("Distance", &Point4D::Distance).SetExpose();
  r.AddMethod("Print", &Point4D::Print).SetExpose();
  r.AddMethod("operator==", &Point4D::operator==).SetExpose();
  // Minus and plus have a single form each here, so plain addresses do, without the groups that
  // Point2D and Point3D need.
  r.AddMethod("operator-", &Point4D::operator-).SetExpose();
  r.AddMethod("operator+", &Point4D::operator+).SetExpose();
  r.AddMethod("operator=", kAssign<Point4D>).SetExpose();
  r.AddMethod("operator<", &Point4D::operator<).SetExpose();
  r.AddMethod("operator<=", &Point4D::operator<=).SetExpose();
  r.HandOver(Default);
}
