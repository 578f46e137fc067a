// The registration sequence: filling the record, the script hand-over with
// its order keys, parents and constructor signatures.
#include "ReflectionTestSupport.h"

#include <string>

using namespace ReflectionTest;

namespace
{
// The three constructors are the ones registered below: no arguments, four unsigned values, and
// the implicit copy constructor.
struct Hue
{
  Hue() = default;
  Hue(unsigned, unsigned, unsigned, unsigned) {}
  float r = 0, g = 0, b = 0, a = 1;
  float Brightness() const { return r + g + b; }
};

struct Shape
{
  virtual ~Shape() = default;
  virtual float Area() const = 0;
};

// The initial side of 2 matters to the tests: an object built through the record reports an area
// of 2 * 2 = 4.
struct Square : Shape
{
  float side = 2;
  float Area() const override { return side * side; }
};

// This and the next two types are empty because only their order keys are tested; each is
// registered with a different key.
struct Level
{
};
struct Body
{
};
struct Player
{
};
}

template <>
void Meta::Register<Hue>(Meta::Data& record)
{
  Meta::Registrar<Hue> r(record, "HueRegistrationTest");
  r.ValueHandler();
  r.Category("Math");
  r.Constructor<>();
  // The signatures are later compared as an ordered list, so moving one of these Constructor lines
  // changes the expected result.
  r.Constructor<unsigned, unsigned, unsigned, unsigned>();
  r.Constructor<const Hue&>();
  r.AddMethod("Brightness", &Hue::Brightness).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Shape>(Meta::Data& record)
{
  // Shape has a pure virtual method and cannot be created with new, so it passes a class info
  // without constructors. New then gives null, while Delete still works.
  Meta::Registrar<Shape> r(record, "ShapeRegistrationTest",
                           Meta::DerivedClassInfoNoConstructors<Shape>::Instance());
  r.AddMethod("Area", &Shape::Area).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Square>(Meta::Data& record)
{
  Meta::Registrar<Square> r(record, "SquareRegistrationTest");
  r.ValueHandler();
  r.Description("A shape with four equal sides.");
  // Area is not registered here; a lookup on this record reaches it through the parent link.
  r.Parent<Shape>();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<Level>(Meta::Data& record)
{
  Meta::Registrar<Level> r(record, "LevelRegistrationTest");
  r.HandOver(Meta::OrderKey::Space);
}

template <>
void Meta::Register<Body>(Meta::Data& record)
{
  Meta::Registrar<Body> r(record, "BodyRegistrationTest");
  r.HandOver(Meta::OrderKey::Script);
}

template <>
void Meta::Register<Player>(Meta::Data& record)
{
  Meta::Registrar<Player> r(record, "PlayerRegistrationTest");
  r.HandOver(Meta::OrderKey::GameObject);
}

namespace
{
TEST(Registration, FillsTheRecordAndHandsItOverLast)
{
  RecordingBinding binding;
  Meta::Data& record = Meta::TypeOf<Hue>();
  // Read before registering, because PeekTypeId shows the next id to be given. Afterwards the
  // counter must be one higher, so a registration with three constructors and a method still uses
  // a single id.
  const std::uint32_t id = Meta::Data::PeekTypeId();
  Meta::Register<Hue>(record);

  EXPECT_EQ(record.GetName(), "HueRegistrationTest");
  EXPECT_EQ(record.GetSize(), sizeof(Hue));
  EXPECT_EQ(record.GetClassInfo(), Meta::DerivedClassInfo<Hue>::Instance());
  EXPECT_FALSE(record.IsBuiltin());
  EXPECT_FALSE(record.IsEnum());
  EXPECT_EQ(record.GetId(), id);
  EXPECT_EQ(Meta::Data::PeekTypeId(), id + 1);
  EXPECT_EQ(record.GetCategory(), "Math");
  EXPECT_EQ(Meta::Data::Find("HueRegistrationTest"), &record);

  // The name in the "add" text is read during the hand-over itself, so this also shows that the
  // record already had its name by then.
  const std::vector<std::string> expected{"begin", "add HueRegistrationTest 0"};
  EXPECT_EQ(binding.events, expected);
  // The hand-over sees the finished record.
  ASSERT_EQ(binding.handOvers.size(), 1u);
  EXPECT_EQ(binding.handOvers[0].record, &record);
  EXPECT_NE(record.GetMethod("Brightness"), nullptr);
}

TEST(Registration, ConstructorSignaturesListPlainArgumentRecords)
{
  Meta::Data& record = Meta::TypeOf<Hue>();
  // Records last as long as the process and the test above may have filled this one already.
  // Registering only when the name is empty lets this test run alone or after it.
  if (record.GetName().empty())
    Meta::Register<Hue>(record);
  Meta::Data* unsignedRecord = Meta::Data::Find("unsigned");
  const std::vector<Meta::Data::Signature> expected{
    {},
    {unsignedRecord, unsignedRecord, unsignedRecord, unsignedRecord},
    {&record},
  };
  EXPECT_EQ(record.GetConstructorSignatures(), expected);
}

TEST(Registration, ABaseClassBecomesTheParentAndAbstractBasesBuildNothing)
{
  RecordingBinding binding;
  // The base is registered first, which is also the order expected in the events at the end.
  Meta::Register<Shape>(Meta::TypeOf<Shape>());
  Meta::Register<Square>(Meta::TypeOf<Square>());
  Meta::Data& square = Meta::TypeOf<Square>();
  Meta::Data& shape = Meta::TypeOf<Shape>();

  EXPECT_EQ(square.GetParent(), &shape);
  EXPECT_TRUE(square.IsDerivedFrom(&shape));
  EXPECT_EQ(square.GetDescription(), "A shape with four equal sides.");
  EXPECT_EQ(shape.GetClassInfo()->New(), nullptr);

  // The base's method is found and called on the derived object.
  Square object;
  object.side = 3;
  Meta::Method* area = square.GetMethod("Area");
  ASSERT_NE(area, nullptr);
  Shape& asShape = object;
  // The object is passed as a Shape, yet the virtual call reaches Square::Area: 3 * 3 = 9.
  EXPECT_EQ(area->Invoke(AnyRef(asShape)).Get<float>(), 9.0f);

  // The derived object is deleted completely through the base's record.
  Shape* made = static_cast<Shape*>(square.GetClassInfo()->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Area(), 4.0f);
  // Shape's virtual destructor makes this run Square's destructor although the record only knows
  // Shape.
  shape.GetClassInfo()->Delete(made);

  const std::vector<std::string> expected{"begin", "add ShapeRegistrationTest 0", "begin",
                                          "add SquareRegistrationTest 0"};
  EXPECT_EQ(binding.events, expected);
}

TEST(Registration, OrderKeysReachTheScriptBindingUnchanged)
{
  RecordingBinding binding;
  Meta::Register<Level>(Meta::TypeOf<Level>());
  Meta::Register<Body>(Meta::TypeOf<Body>());
  Meta::Register<Player>(Meta::TypeOf<Player>());
  // The keys arrive as 2, 1, 100, in the order of the registrations; nothing sorts them before the
  // binding sees them.
  ASSERT_EQ(binding.handOvers.size(), 3u);
  EXPECT_EQ(binding.handOvers[0].orderKey, 2);
  EXPECT_EQ(binding.handOvers[1].orderKey, 1);
  EXPECT_EQ(binding.handOvers[2].orderKey, 100);
  EXPECT_EQ(binding.handOvers[2].nameAtHandOver, "PlayerRegistrationTest");
}

TEST(Registration, WithoutAnInstalledBindingTheScriptStepsDoNothing)
{
  struct Quiet
  {
  };
  // The earlier binding is kept and put back at the end, since the installed binding is shared by
  // the whole process.
  Meta::ScriptBinding* previous = Meta::SetScriptBinding(nullptr);
  Meta::Registrar<Quiet> r(Meta::TypeOf<Quiet>(), "QuietRegistrationTest");
  r.ValueHandler();
  r.HandOver(Meta::OrderKey::Default);
  // The name is entered in the registry even with no binding to hand the record to.
  EXPECT_EQ(Meta::Data::Find("QuietRegistrationTest"), &Meta::TypeOf<Quiet>());
  Meta::SetScriptBinding(previous);
}
}
