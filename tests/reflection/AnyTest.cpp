// Typed values: Any and AnyRef.
#include "ReflectionTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Counts its instances so that tests see every copy and every deletion.
struct Counted
{
  // Never reset, so a test compares it with the value it had at the start.
  static int alive;
  // Set to 0 before each test of the AnyValues fixture.
  static int destroyed;
  Counted() { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  // Assignment neither creates nor ends an instance, so the counts stay as they are.
  Counted& operator=(const Counted& other) = default;
  ~Counted()
  {
    --alive;
    ++destroyed;
  }
  int value = 0;
};
int Counted::alive = 0;
int Counted::destroyed = 0;

// C++ itself can copy this type. What stops an Any from copying it is the class info it is
// registered with, which offers no constructors.
struct Uncopyable
{
  Uncopyable() = default;
  Uncopyable(const Uncopyable&) = default;
};
}

// A specialization has to stand in a namespace that encloses Meta, hence outside the unnamed one,
// and before the fixture first uses it.
template <>
void Meta::Register<Counted>(Meta::Data& record)
{
  Meta::Registrar<Counted> r(record, "CountedAnyTest");
}

template <>
void Meta::Register<Uncopyable>(Meta::Data& record)
{
  Meta::Registrar<Uncopyable> r(record, "UncopyableAnyTest",
                                Meta::DerivedClassInfoNoConstructors<Uncopyable>::Instance());
}

namespace
{
class AnyValues : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The records outlive the suite, and a repeated run comes here again. Both types are
    // registered together, so looking at one is enough.
    if (!Meta::TypeOf<Counted>().GetClassInfo())
    {
      Meta::Register<Counted>(Meta::TypeOf<Counted>());
      Meta::Register<Uncopyable>(Meta::TypeOf<Uncopyable>());
    }
  }
  void SetUp() override { Counted::destroyed = 0; }
};

TEST_F(AnyValues, EmptyHasNeitherTypeNorValue)
{
  Any empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetType(), nullptr);
  EXPECT_EQ(empty.GetValue(), nullptr);
  Any copy(empty);
  EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(AnyValues, HoldsACopyTypedWithTheValuesRecord)
{
  float source = 2.5f;
  Any value(source);
  EXPECT_EQ(value.GetType(), Meta::Data::Find("float"));
  // The address differs from the source's because the Any holds its own copy.
  EXPECT_NE(value.GetValue(), static_cast<void*>(&source));
  EXPECT_EQ(value.Get<float>(), 2.5f);
  EXPECT_TRUE(value.OwnsValue());

  // A character literal is stored as a string, not as a pointer to the characters.
  Any text("characters");
  EXPECT_EQ(text.GetType(), Meta::Data::Find("string"));
  EXPECT_EQ(text.Get<std::string>(), "characters");
}

TEST_F(AnyValues, CopiesAreIndependent)
{
  Any original(std::string("first"));
  Any copy(original);
  EXPECT_NE(copy.GetValue(), original.GetValue());
  // Get returns a reference into the Any, so this changes the held string in place and must not
  // reach the original.
  copy.Get<std::string>() += " changed";
  EXPECT_EQ(original.Get<std::string>(), "first");
  EXPECT_EQ(copy.Get<std::string>(), "first changed");

  Any assigned;
  assigned = original;
  original.Get<std::string>() = "second";
  EXPECT_EQ(assigned.Get<std::string>(), "first");
}

TEST_F(AnyValues, AssigningTheSameTypeKeepsTheAddress)
{
  Any value(1.0f);
  void* address = value.GetValue();
  value = 4.0f;
  // Assigning a value of the type already held writes into the existing object, so pointers to it
  // stay valid; a value of another type gives no such promise.
  EXPECT_EQ(value.GetValue(), address);
  EXPECT_EQ(value.Get<float>(), 4.0f);
  float* held = value.Assign(5.0f);
  EXPECT_EQ(static_cast<void*>(held), address);

  Any text("one");
  void* textAddress = text.GetValue();
  text = "two";
  EXPECT_EQ(text.GetValue(), textAddress);
  EXPECT_EQ(text.Get<std::string>(), "two");
}

TEST_F(AnyValues, AssigningAnotherTypeDeletesTheOldValueThroughItsOwnRecord)
{
  Counted counted;
  counted.value = 9;
  Any value(counted);
  EXPECT_EQ(value.GetType(), &Meta::TypeOf<Counted>());
  value = std::string("now a string");
  // The local object is still alive, so the one destroyed is the copy the Any held.
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_EQ(value.GetType(), Meta::Data::Find("string"));
  EXPECT_EQ(value.Get<std::string>(), "now a string");

  Any empty;
  empty = 3;
  EXPECT_EQ(empty.GetType(), Meta::Data::Find("int"));
  EXPECT_EQ(empty.Get<int>(), 3);
}

TEST_F(AnyValues, DestructionDeletesExactlyTheHeldCopy)
{
  const int aliveBefore = Counted::alive;
  {
    Counted counted;
    Any a(counted);
    Any b(a);
    // Three more than before: the local object, the copy in a and the copy of that in b.
    EXPECT_EQ(Counted::alive, aliveBefore + 3);
  }
  EXPECT_EQ(Counted::alive, aliveBefore);
}

TEST_F(AnyValues, AnUncopyableTypeGivesATypeWithoutValue)
{
  Uncopyable source;
  Any value(source);
  EXPECT_EQ(value.GetType(), &Meta::TypeOf<Uncopyable>());
  // An Any can have a type and still no value, so a known type does not mean that GetValue is
  // non-null. Copying such an Any keeps that state.
  EXPECT_EQ(value.GetValue(), nullptr);
  Any copy(value);
  EXPECT_EQ(copy.GetType(), value.GetType());
  EXPECT_EQ(copy.GetValue(), nullptr);
}

TEST_F(AnyValues, AnyRefNeverDeletesWhatItRefersTo)
{
  Counted counted;
  counted.value = 5;
  {
    AnyRef ref(counted);
    EXPECT_EQ(ref.GetValue(), &counted);
    EXPECT_EQ(ref.GetType(), &Meta::TypeOf<Counted>());
    // Copying a reference gives another reference to the same object, not a copy of the object.
    AnyRef second(ref);
    EXPECT_EQ(second.GetValue(), &counted);
    // A plain Any made from a reference owns a copy of its own.
    Any copy(ref);
    EXPECT_NE(copy.GetValue(), &counted);
    EXPECT_EQ(copy.Get<Counted>().value, 5);
  }
  EXPECT_EQ(Counted::destroyed, 1); // only the copy
  EXPECT_EQ(counted.value, 5);

  AnyRef empty;
  EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(AnyValues, APointerIsHeldWithoutOwningWhatItPointsTo)
{
  Counted counted;
  {
    Any pointer = Any::FromPointer(&counted);
    EXPECT_TRUE(pointer.HoldsPointer());
    EXPECT_FALSE(pointer.OwnsValue());
    // The type is that of the object pointed to; HoldsPointer tells such an Any from one that
    // holds the object itself.
    EXPECT_EQ(pointer.GetType(), &Meta::TypeOf<Counted>());
    EXPECT_EQ(pointer.GetPointer<Counted>(), &counted);
    // GetValue gives the address of the cell in which the pointer is stored, so it takes one more
    // step to reach the object. GetPointer takes that step itself.
    EXPECT_EQ(*static_cast<void**>(pointer.GetValue()), &counted);
    Any copy(pointer);
    EXPECT_EQ(copy.GetPointer<Counted>(), &counted);
    Any assigned;
    assigned = pointer;
    EXPECT_EQ(assigned.GetPointer<Counted>(), &counted);
  }
  // Three Anys with the same pointer have ended by now, and none of them touched the object.
  EXPECT_EQ(Counted::destroyed, 0);

  Any null = Any::FromPointer(static_cast<Counted*>(nullptr));
  EXPECT_EQ(null.GetAddress(), nullptr);
}

TEST_F(AnyValues, MovingLeavesTheSourceEmpty)
{
  Any source(std::string("moved"));
  void* address = source.GetValue();
  Any target(std::move(source));
  // The string is handed over rather than copied, so its address stays the same and no second
  // string is made.
  EXPECT_EQ(target.GetValue(), address);
  EXPECT_TRUE(source.IsEmpty());
  Any other(1);
  // The int that was held before gives way to the string taken over.
  other = std::move(target);
  EXPECT_EQ(other.GetValue(), address);
  EXPECT_TRUE(target.IsEmpty());
}

TEST_F(AnyValues, NumbersAndPointerCellsTravelWithTheirAny)
{
  // Built-in numbers and pointer cells live inside the Any: moves, swaps and
  // copies must carry them along, whatever the other side holds.
  int target = 0;
  Any number(2.5f);
  Any text(std::string("text"));
  // One side keeps its value inside itself and the other elsewhere, so swapping has to carry the
  // number across as well as the string.
  number.Swap(text);
  EXPECT_EQ(number.Get<std::string>(), "text");
  EXPECT_EQ(text.Get<float>(), 2.5f);
  // A number stored inside the Any still counts as owned.
  EXPECT_TRUE(text.OwnsValue());

  Any moved(std::move(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(moved.Get<float>(), 2.5f);
  *moved.GetPointer<float>() = 3.5f;
  EXPECT_EQ(moved.Get<float>(), 3.5f);

  Any pointer = Any::FromPointer(&target);
  Any other(7.0);
  pointer.Swap(other);
  EXPECT_EQ(pointer.Get<double>(), 7.0);
  EXPECT_TRUE(other.HoldsPointer());
  EXPECT_EQ(other.GetPointer<int>(), &target);
  Any assigned;
  assigned = std::move(other);
  EXPECT_EQ(assigned.GetPointer<int>(), &target);
  // Assigning a number to an Any that held a pointer must also clear the pointer state; otherwise
  // 7.0 would be read as an address.
  assigned = pointer;
  EXPECT_FALSE(assigned.HoldsPointer());
  EXPECT_EQ(assigned.Get<double>(), 7.0);
  EXPECT_NE(assigned.GetValue(), pointer.GetValue());

  // A growing list moves its values: each keeps its own number.
  std::vector<Any> values;
  // Nothing is reserved, so the vector moves its elements several times as it grows. Odd entries
  // hold ints and even ones strings, which puts both kinds of storage through each move.
  for (int i = 0; i < 100; ++i)
    values.emplace_back(i % 2 ? Any(i) : Any(std::to_string(i)));
  for (int i = 0; i < 100; ++i)
  {
    if (i % 2)
      EXPECT_EQ(values[static_cast<std::size_t>(i)].Get<int>(), i);
    else
      EXPECT_EQ(values[static_cast<std::size_t>(i)].Get<std::string>(), std::to_string(i));
  }
  const std::vector<Any> copies = values;
  // With the originals gone, a copy that still leaned on their storage would show here.
  values.clear();
  EXPECT_EQ(copies[99].Get<int>(), 99);
  EXPECT_EQ(copies[98].Get<std::string>(), "98");
}

TEST_F(AnyValues, ANumberReplacesAndIsReplacedByAnObject)
{
  Counted counted;
  Any value(true);
  value = counted;
  EXPECT_EQ(value.GetType(), &Meta::TypeOf<Counted>());
  value = 'c';
  // Putting a number in place of the object has to delete the object first, exactly once.
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_EQ(value.Get<char>(), 'c');
  // The value 200 does not fit into a signed char, and the type differs from the char held before.
  value = static_cast<unsigned char>(200);
  EXPECT_EQ(value.Get<unsigned char>(), 200);
  // Refers to the value inside the Any and not to the Any, so no copy is made.
  AnyRef ref = AnyRef::To(value);
  EXPECT_EQ(ref.GetValue(), value.GetValue());
  EXPECT_EQ(ref.Get<unsigned char>(), 200);
}

TEST_F(AnyValues, CopyListAndMakeList)
{
  EXPECT_TRUE(Any::CopyList(std::vector<Any*>()).empty());

  Any a(1), b("two"), c(3.0f);
  std::vector<Any*> originals{&a, &b, &c};
  const auto copies = Any::CopyList(originals);
  ASSERT_EQ(copies.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
  {
    // Both levels are new: each entry is another Any, and each holds another value.
    EXPECT_NE(copies[i].get(), originals[i]);
    EXPECT_NE(copies[i]->GetValue(), originals[i]->GetValue());
    EXPECT_EQ(copies[i]->GetType(), originals[i]->GetType());
  }
  EXPECT_EQ(copies[1]->Get<std::string>(), "two");
  // Gives the bare pointers in the same order. The copies still own the Anys, so that list has to
  // outlive the pointers.
  EXPECT_EQ(Any::Pointers(copies)[2], copies[2].get());

  const std::vector<Any> values{Any(7), Any("x")};
  const auto fromValues = Any::CopyList(values);
  ASSERT_EQ(fromValues.size(), 2u);
  EXPECT_EQ(fromValues[0]->Get<int>(), 7);

  const std::vector<Any*> blank = Any::MakeList(4);
  ASSERT_EQ(blank.size(), 4u);
  // The entries are null pointers, not empty Anys, so each must be filled before it is followed.
  for (Any* entry : blank)
    EXPECT_EQ(entry, nullptr);
}
}

namespace
{
TEST(AnyRefs, AConstObjectCanBeReferredTo)
{
  const std::string text = "constant";
  AnyRef ref(text);
  EXPECT_EQ(ref.GetType(), Meta::Data::Find("string"));
  EXPECT_EQ(ref.GetValue(), &text);
  Any held("held");
  AnyRef toHeld = AnyRef::To(held);
  EXPECT_EQ(toHeld.GetValue(), held.GetValue());
  int number = 4;
  Any pointer = Any::FromPointer(&number);
  // For an Any that holds a pointer, To goes on to the object pointed to, whereas above it stopped
  // at the held value.
  EXPECT_EQ(AnyRef::To(pointer).GetValue(), &number);
}
}
