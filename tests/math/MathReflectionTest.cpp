/*
 * Checks the reflection records of the math types against hand-written tables of names, members,
 * methods, overload groups and constructor signatures. Each test fetches its records through
 * Meta::TypeOf; the last two also write properties and call methods through them on real values.
 * The main table compares counts as well as names, so a newly reflected method fails the test
 * until it is listed. The tests share only the constant list of vector methods and can run in any
 * order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Quaternion.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"
#include "reflection/Reflection.h"

using namespace Math;

namespace
{
// What one record is expected to hold. The lists must be complete, because their sizes are
// compared with the record's; their order is free, since each name is looked up separately.
struct RecordCase
{
  // Points at the record that TypeOf returns by reference, and is also compared by address with
  // the result of Find.
  Meta::Data* record;
  const char* name;
  std::vector<std::string> members;
  std::vector<std::string> methods;
};

// Methods that all three vector types have. An operator with several overloads on a type does not
// belong in such a list: operator- is a plain method here, but an overload group on Point2D and
// Point3D.
const std::vector<std::string> kVectorMethods = {
  "IsNAN",     "BreakOnNAN",   "Normalize", "Reflect",   "DotProduct", "AngleWithVector",
  "Length",    "LengthSquare", "Zero",      "Print",     "operator==", "operator-",
  "operator+", "operator/",    "operator*", "operator=", "operator<",  "operator<="};
}

TEST(MathReflection, RecordsNameCategoryMembersAndMethods)
{
  // Vector3D and Vector4D extend copies, so the shared list stays valid for Vector2D.
  std::vector<std::string> vector3 = kVectorMethods;
  vector3.insert(vector3.end(), {"ToPoint", "CrossProduct"});
  std::vector<std::string> vector4 = kVectorMethods;
  vector4.push_back("CrossProduct");
  const RecordCase cases[] = {
    {&Meta::TypeOf<Vector2D>(), "Vector2D", {"x", "y"}, kVectorMethods},
    {&Meta::TypeOf<Vector3D>(), "Vector3D", {"x", "y", "z"}, vector3},
    {&Meta::TypeOf<Vector4D>(), "Vector4D", {"x", "y", "z", "w"}, vector4},
    {&Meta::TypeOf<Point2D>(),
     "Point2D",
     {"x", "y"},
     {"IsNAN", "BreakOnNAN", "ToVector", "Zero", "DistanceSquared", "Distance", "Print",
      "operator==", "operator+", "operator=", "operator<", "operator<="}},
    {&Meta::TypeOf<Point3D>(),
     "Point3D",
     {"x", "y", "z"},
     {"IsNAN", "BreakOnNAN", "ToVector", "Zero", "DistanceSquared", "Distance",
      "operator==", "MakeEqual", "operator/", "operator*", "operator=", "operator<",
      "operator<=", "__print", "Print"}},
    {&Meta::TypeOf<Point4D>(),
     "Point4D",
     {"x", "y", "z", "w"},
     {"IsNAN", "BreakOnNAN", "ToVector", "Zero", "DistanceSquared", "Distance", "Print",
      "operator==", "operator-", "operator+", "operator=", "operator<", "operator<="}},
    {&Meta::TypeOf<Color>(),
     "Color",
     {},
     {"IsNAN", "BreakOnNAN", "Zero", "operator==", "operator-", "operator*", "operator/",
      "operator+", "operator=", "operator<", "operator<=", "__print"}},
    {&Meta::TypeOf<Quaternion>(),
     "Quaternion",
     {"x", "y", "z", "w"},
     {"IsNAN",          "BreakOnNAN",   "RotateX",    "RotateY",         "RotateZ",
      "GetEulerAngles", "Normalize",    "Slerp",      "Squad",           "DotProduct",
      "Length",         "LengthSquare", "Identity",   "Print",           "RotatePoint",
      "MultVec",        "RotateVector", "operator==", "operator!=",      "operator-",
      "operator-()",    "operator+",    "operator=",  "CreateFromEuler", "CreateFromVectors"}},
  };
  for (const RecordCase& c : cases)
  {
    const Meta::Data& record = *c.record;
    EXPECT_EQ(record.GetName(), c.name);
    // Compares pointers: the lookup by name must return the very same record, not an equal one.
    EXPECT_EQ(Meta::Data::Find(c.name), c.record) << c.name;
    EXPECT_EQ(record.GetCategory(), "Math") << c.name;
    // Catches extra members, which the loop over the expected names would not notice.
    EXPECT_EQ(record.GetMembers().size(), c.members.size()) << c.name;
    for (const std::string& name : c.members)
    {
      const Meta::Member* member = record.GetMember(name);
      // ASSERT leaves the whole test, because the next line dereferences the pointer. The cases
      // after this one are then not checked.
      ASSERT_NE(member, nullptr) << c.name << '.' << name;
      EXPECT_TRUE(member->IsExposed() && member->IsSerialized()) << c.name << '.' << name;
      // Every listed member is a float. Color lists none, since its channels are reflected as
      // properties and have their own test.
      EXPECT_EQ(member->GetType(), &Meta::TypeOf<float>());
    }
    EXPECT_EQ(record.GetMethods().size(), c.methods.size()) << c.name;
    for (const std::string& name : c.methods)
    {
      const Meta::Method* method = record.GetMethod(name);
      ASSERT_NE(method, nullptr) << c.name << '.' << name;
      EXPECT_TRUE(method->IsExposed()) << c.name << '.' << name;
    }
    EXPECT_EQ(record.GetConstructorSignatures().size(), 3u) << c.name;
  }
}

// A name with several signatures is found in GetOverloads, keyed by name with one candidate per
// signature. These are the names that the method lists above leave out for the same types.
TEST(MathReflection, OverloadGroupsOfThePointsAndTheQuaternion)
{
  struct Case
  {
    const Meta::Data* record;
    const char* name;
    std::size_t candidates;
  };
  const Case cases[] = {
    {&Meta::TypeOf<Point2D>(), "operator-", 2},
    {&Meta::TypeOf<Point3D>(), "operator-", 2},
    {&Meta::TypeOf<Point3D>(), "operator+", 2},
    {&Meta::TypeOf<Quaternion>(), "operator*", 3},
  };
  for (const Case& c : cases)
  {
    // Kept in one variable so that find() and end() refer to the same container.
    const auto& overloads = c.record->GetOverloads();
    const auto found = overloads.find(c.name);
    ASSERT_NE(found, overloads.end()) << c.record->GetName() << ' ' << c.name;
    EXPECT_EQ(found->second.size(), c.candidates);
    for (const auto& candidate : found->second)
      EXPECT_TRUE(candidate->IsExposed());
  }
  // operator- is the only group of Point2D. Vector3D has none, as its operators are all single
  // methods.
  EXPECT_EQ(Meta::TypeOf<Point2D>().GetOverloads().size(), 1u);
  EXPECT_EQ(Meta::TypeOf<Vector3D>().GetOverloads().size(), 0u);
}

TEST(MathReflection, ConstructorSignatures)
{
  using Signature = Meta::Data::Signature;
  // A signature is a list of record pointers in parameter order, so types are compared by address.
  // The order of the constructors counts too: default first, then one value per component.
  Meta::Data* const unsignedRecord = &Meta::TypeOf<unsigned int>();
  const std::vector<Signature> color = {
    {}, {unsignedRecord, unsignedRecord, unsignedRecord, unsignedRecord}, {&Meta::TypeOf<Color>()}};
  EXPECT_EQ(Meta::TypeOf<Color>().GetConstructorSignatures(), color);

  Meta::Data* const floatRecord = &Meta::TypeOf<float>();
  // The third constructor takes a vector and a float, where Color and Point2D have one that takes
  // their own type.
  const std::vector<Signature> quaternion = {{},
                                             {floatRecord, floatRecord, floatRecord, floatRecord},
                                             {&Meta::TypeOf<Vector3D>(), floatRecord}};
  EXPECT_EQ(Meta::TypeOf<Quaternion>().GetConstructorSignatures(), quaternion);

  const std::vector<Signature> point2 = {
    {}, {floatRecord, floatRecord}, {&Meta::TypeOf<Point2D>()}};
  EXPECT_EQ(Meta::TypeOf<Point2D>().GetConstructorSignatures(), point2);
}

// The properties convert in both directions: 128 is stored as 128 / 255 = 0.50196 and read back as
// 128.
TEST(MathReflection, ColourChannelsAre255UnitProperties)
{
  const Meta::Data& record = Meta::TypeOf<Color>();
  Color c;
  const float value = 128.0f;
  for (const char* name : {"r", "g", "b", "a"})
  {
    Meta::Property* property = record.GetProperty(name);
    ASSERT_NE(property, nullptr) << name;
    EXPECT_TRUE(property->IsExposed() && property->IsSerialized()) << name;
    property->Set(&c, &value);
    EXPECT_NEAR(property->Get(&c).Get<float>(), 128.0f, 1e-4f) << name;
  }
  // Reads the fields directly. The round trip alone would also succeed if neither Set nor Get
  // scaled the value.
  EXPECT_NEAR(c.r, 0.50196f, 1e-5f);
  EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
}

TEST(MathReflection, MethodsAreCallableThroughTheirRecords)
{
  // Chosen for a whole-number length: sqrt(1 + 4 + 4) = 3.
  Vector3D v(1, 2, 2);
  const Any length = Meta::TypeOf<Vector3D>().GetMethod("Length")->Invoke(AnyRef(v));
  ASSERT_FALSE(length.IsEmpty());
  EXPECT_FLOAT_EQ(length.Get<float>(), 3.0f);

  // Arguments are passed as pointers to Any, so the values must outlive the call. (1, 2, 2) x (0,
  // 1, 0) is (-2, 0, 1); swapped operands would flip the signs.
  Any other(Vector3D(0, 1, 0));
  std::vector<Any*> args = {&other};
  const Any cross = Meta::TypeOf<Vector3D>().GetMethod("CrossProduct")->Invoke(AnyRef(v), args);
  ASSERT_FALSE(cross.IsEmpty());
  EXPECT_TRUE(cross.Get<Vector3D>() == Vector3D(-2, 0, 1));

  // CreateFromEuler is static, so Invoke gets the arguments without an object. A pitch of 90
  // degrees takes +Y to +Z, hence z = 1 below.
  Any pitch(90.0f), yaw(0.0f), roll(0.0f);
  std::vector<Any*> angles = {&pitch, &yaw, &roll};
  const Any q = Meta::TypeOf<Quaternion>().GetMethod("CreateFromEuler")->Invoke(angles);
  ASSERT_FALSE(q.IsEmpty());
  const Vector3D turned = q.Get<Quaternion>().RotateVector(Vector3D(0, 1, 0));
  EXPECT_NEAR(turned.z, 1.0f, 1e-5f);

  // Lua finds operators by metamethod name. Unary minus is recorded as "operator-()", which keeps
  // it apart from the binary "operator-".
  EXPECT_EQ(Meta::TypeOf<Vector3D>().GetMethod("operator+")->GetLuaName(), "__add");
  EXPECT_EQ(Meta::TypeOf<Quaternion>().GetMethod("operator-()")->GetLuaName(), "__unm");
}
