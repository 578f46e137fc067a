// Method records: invocation through Any values, script names, overload groups.
#include "ReflectionTestSupport.h"

#include <string>
#include <vector>

using namespace ReflectionTest;

namespace
{
struct Widget
{
  int destroyed = 0;
};

struct Gadget
{
  // Shared by all Gadgets, so a call is counted even if it runs on a copy instead of the object
  // the test holds. Member functions count in calls, static ones in staticCalls.
  static int calls;
  static int staticCalls;
  // Keeps the address of the text, not its contents, so that a test can compare it with the
  // caller's own string. It is valid only as long as that string lives.
  static const std::string* lastText;
  static unsigned lastId;

  // Declaring the copy constructor takes away the implicit default constructor, so both are
  // written out.
  Gadget() = default;
  Gadget(const Gadget&) = default;

  float level = 1.0f;
  std::string name = "gadget";
  Widget widget;

  void Poke() { ++calls; }
  void SetLevel(float value)
  {
    ++calls;
    level = value;
  }
  // Three different parameter types and the object's own level go into the sum, so a mixed-up
  // argument or a wrong object changes the result.
  float Mix(float a, int b, unsigned c) const
  {
    ++calls;
    return a + b + c + level;
  }
  const std::string& GetName() const
  {
    ++calls;
    return name;
  }
  // Counts as a call and copies level and name but not widget. It returns a reference to the
  // object, which tests how reflection hands back reference results.
  Gadget& operator=(const Gadget& other)
  {
    ++calls;
    level = other.level;
    name = other.name;
    return *this;
  }
  // Writes through its parameter, so the caller's value changes only if the reference is bound to
  // it and not to a temporary.
  void Double(float& value)
  {
    ++calls;
    value *= 2;
  }
  Widget* GetWidget()
  {
    ++calls;
    return &widget;
  }
  bool IsWidget(const Widget* candidate) const
  {
    ++calls;
    return candidate == &widget;
  }
  std::size_t Length(const char* text) const
  {
    ++calls;
    return std::string(text).size();
  }
  static Gadget Make(float a, float b, float c)
  {
    ++staticCalls;
    Gadget made;
    made.level = a + b + c;
    return made;
  }
  static void Remember(const std::string& text, unsigned id)
  {
    ++staticCalls;
    lastText = &text;
    lastId = id;
  }
  // Both forms do nothing but count, so a call to either one would show up in calls.
  void Pair(const std::string&) { ++calls; }
  void Pair(const std::string&, unsigned) { ++calls; }
};
int Gadget::calls = 0;
int Gadget::staticCalls = 0;
const std::string* Gadget::lastText = nullptr;
unsigned Gadget::lastId = 0;

int g_WidgetsDeleted = 0;

// A member function and a static function of one name.
struct Counter
{
  // The two static functions add different amounts: 1 means that ResetAll ran, 10 that ResetOthers
  // did.
  static int resets;
  int count = 3;
  void Reset() { count = 0; }
  static void ResetAll() { ++resets; }
  static void ResetOthers() { resets += 10; }
};
int Counter::resets = 0;
}

// Widget instances are never deleted through an Any that only points at one.
struct WidgetDeletionCounter : Meta::ClassInfo
{
  void* New() const override { return nullptr; }
  void* Construct(void* memory) const override { return memory; }
  void CopyConstruct(void*, const void*) const override {}
  bool IsCopyable() const override { return false; }
  void* NewCopy(const void*) const override { return nullptr; }
  // Counts and frees nothing. The widgets in these tests are members of a Gadget, so a real delete
  // would be handed memory that was never allocated by itself.
  void Delete(void*) const override { ++g_WidgetsDeleted; }
  void Destruct(void*) const override {}
  void PushLua(lua_State*, const void*) const override {}
  // The object's own address serves as the key, which sets it apart from other live objects.
  const void* GetLuaClassKey() const override { return this; }
};

template <>
void Meta::Register<Widget>(Meta::Data& record)
{
  // Static because the registrar is given its address, which has to stay valid after this function
  // returns.
  static WidgetDeletionCounter counter;
  Meta::Registrar<Widget> r(record, "WidgetMethodTest", &counter);
}

template <>
void Meta::Register<Gadget>(Meta::Data& record)
{
  Meta::Registrar<Gadget> r(record, "GadgetMethodTest");
  r.AddMethod("Poke", &Gadget::Poke).SetExpose();
  r.AddMethod("SetLevel", &Gadget::SetLevel).SetExpose();
  r.AddMethod("Mix", &Gadget::Mix).SetExpose();
  r.AddMethod("GetName", &Gadget::GetName).SetExpose();
  r.AddMethod("operator=", &Gadget::operator=).SetExpose();
  // Without SetExpose the record can still be invoked from C++, but IsExposed is false.
  r.AddMethod("Double", &Gadget::Double);
  r.AddMethod("GetWidget", &Gadget::GetWidget);
  r.AddMethod("IsWidget", &Gadget::IsWidget);
  r.AddMethod("Length", &Gadget::Length);
  r.AddStaticMethod("Make", &Gadget::Make).SetExpose();
  r.AddStaticMethod("Remember", &Gadget::Remember);
  // Pair has two forms, so each cast picks the one whose address is taken. Both go under one name
  // and form a group, in the order in which they are added.
  r.AddOverload<7>("Pair", static_cast<void (Gadget::*)(const std::string&)>(&Gadget::Pair))
    .SetExpose();
  r.AddOverload<7>("Pair",
                   static_cast<void (Gadget::*)(const std::string&, unsigned)>(&Gadget::Pair))
    .SetExpose();
}

template <>
void Meta::Register<Counter>(Meta::Data& record)
{
  Meta::Registrar<Counter> r(record, "CounterMethodTest");
  // The static one first: the member function still takes the name.
  r.AddStaticMethod("Reset", &Counter::ResetAll).SetExpose();
  r.AddMethod("Reset", &Counter::Reset).SetExpose();
  // A second static one of the name is dropped.
  r.AddStaticMethod("Reset", &Counter::ResetOthers).SetExpose();
}

namespace
{
class Methods : public testing::Test
{
protected:
  // The class information of Gadget stands for both types: if it is set, Widget was registered as
  // well, since the two are registered together.
  static void SetUpTestSuite()
  {
    if (!Meta::TypeOf<Gadget>().GetClassInfo())
    {
      Meta::Register<Widget>(Meta::TypeOf<Widget>());
      Meta::Register<Gadget>(Meta::TypeOf<Gadget>());
    }
  }
  // The records stay for the whole run, the counters do not: each test starts from zero and can
  // check exact numbers.
  void SetUp() override { Gadget::calls = Gadget::staticCalls = 0; }

  // Finds a record of Gadget by its reflected name. "Pair" is not found this way, because
  // overloads are kept in a list of their own.
  static Meta::Method& Get(const char* name)
  {
    Meta::Method* method = Meta::TypeOf<Gadget>().GetMethod(name);
    EXPECT_NE(method, nullptr) << name;
    return *method;
  }
};

TEST(MethodNames, AStaticAndAMemberFunctionShareANameTheMemberKeepsIt)
{
  if (!Meta::TypeOf<Counter>().GetClassInfo())
    Meta::Register<Counter>(Meta::TypeOf<Counter>());
  const Meta::Data& record = Meta::TypeOf<Counter>();
  Meta::Method* member = record.GetMethod("Reset");
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(member->IsStatic());
  Counter counter;
  member->Invoke(AnyRef(counter));
  EXPECT_EQ(counter.count, 0);

  // Both are bound under the name: the member one on objects, the static
  // one on the class.
  std::vector<Meta::Method*> named;
  // Goes through all the records, because GetMethod("Reset") leads to the member function alone.
  // The static one is bound under the same script name but has to be stored under another key.
  for (const auto& entry : record.GetMethods())
    if (entry.second->GetLuaName() == "Reset")
      named.push_back(entry.second.get());
  // Three were added and two remain. The check also guards the two index accesses below.
  ASSERT_EQ(named.size(), 2u);
  // Takes whichever of the two is static, so the test does not depend on the order of the records.
  Meta::Method* staticOne = named[0]->IsStatic() ? named[0] : named[1];
  ASSERT_TRUE(staticOne->IsStatic());
  Counter::resets = 0;
  staticOne->Invoke();
  EXPECT_EQ(Counter::resets, 1);
}

TEST_F(Methods, RecordsDescribeTheSignature)
{
  Meta::Method& mix = Get("Mix");
  EXPECT_EQ(mix.GetKind(), Meta::EntryKind::Method);
  // The type of a method record itself is null; what the call returns is asked for with
  // GetResultType.
  EXPECT_EQ(mix.GetType(), nullptr);
  EXPECT_TRUE(mix.IsConst());
  EXPECT_FALSE(mix.IsRawLua());
  EXPECT_TRUE(mix.IsExposed());
  EXPECT_FALSE(mix.IsSerialized());
  EXPECT_EQ(mix.GetParameterCount(), 3u);
  EXPECT_EQ(mix.GetResultType(), Meta::Data::Find("float"));
  // Types are compared by the address of their records, as each type has one.
  const std::vector<Meta::Data*> mixParameters{Meta::Data::Find("float"), Meta::Data::Find("int"),
                                               Meta::Data::Find("unsigned")};
  EXPECT_EQ(mix.GetParameterTypes(), mixParameters);

  // A method without a result still has a result type, the record of void, and not null.
  EXPECT_EQ(Get("Poke").GetResultType(), &Meta::TypeOf<void>());
  EXPECT_FALSE(Get("Poke").IsConst());
  EXPECT_EQ(Get("GetName").GetResultType(), Meta::Data::Find("string"));
  // References, pointers and const are dropped from the recorded types: const Gadget& is listed as
  // Gadget, Widget* as Widget and const char* as char.
  EXPECT_EQ(Get("operator=").GetParameterTypes()[0], &Meta::TypeOf<Gadget>());
  EXPECT_EQ(Get("GetWidget").GetResultType(), &Meta::TypeOf<Widget>());
  EXPECT_EQ(Get("Length").GetParameterTypes()[0], Meta::Data::Find("char"));
  EXPECT_FALSE(Get("Double").IsExposed());
}

struct CountCase
{
  const char* method;
  std::size_t arguments;
};

TEST_F(Methods, AWrongArgumentCountGivesAnEmptyAnyAndNoCall)
{
  Gadget gadget;
  Any number(1.0f);
  // Counts on both sides of the right one, which is 0 for Poke, 1 for SetLevel and 3 for Mix and
  // Make. Arguments are neither ignored when there are too many nor filled in when there are too
  // few.
  const CountCase cases[] = {{"Poke", 1}, {"SetLevel", 0}, {"SetLevel", 2},
                             {"Mix", 2},  {"Mix", 4},      {"Make", 0}};
  for (const CountCase& c : cases)
  {
    SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.arguments));
    // The same Any is repeated as often as needed, since only the number of arguments matters
    // here.
    std::vector<Any*> args(c.arguments, &number);
    // Selects the Invoke that takes a const list, so that both forms are checked.
    const std::vector<Any*>& constArgs = args;
    EXPECT_TRUE(Get(c.method).Invoke(AnyRef(gadget), args).IsEmpty());
    EXPECT_TRUE(Get(c.method).Invoke(AnyRef(gadget), constArgs).IsEmpty());
    // With no arguments there is a third form, the call with the object alone.
    if (c.arguments == 0)
    {
      EXPECT_TRUE(Get(c.method).Invoke(AnyRef(gadget)).IsEmpty());
    }
  }
  EXPECT_TRUE(Get("Make").Invoke().IsEmpty());
  EXPECT_EQ(Gadget::calls, 0);
  EXPECT_EQ(Gadget::staticCalls, 0);
  EXPECT_EQ(gadget.level, 1.0f);
}

TEST_F(Methods, MemberRecordsNeedAnObject)
{
  Any number(3.0f);
  std::vector<Any*> args{&number};
  // Poke takes no arguments, so the count is right and the missing object is the sole reason for
  // the refusal.
  EXPECT_TRUE(Get("Poke").Invoke().IsEmpty());
  EXPECT_TRUE(Get("SetLevel").Invoke(args).IsEmpty());
  EXPECT_TRUE(Get("SetLevel").Invoke(static_cast<const std::vector<Any*>&>(args)).IsEmpty());
  EXPECT_EQ(Gadget::calls, 0);
}

TEST_F(Methods, MemberCallsRunOnTheReferredObject)
{
  Gadget gadget;
  Any value(6.5f);
  std::vector<Any*> args{&value};
  EXPECT_TRUE(Get("SetLevel").Invoke(AnyRef(gadget), args).IsEmpty()); // void result
  EXPECT_EQ(gadget.level, 6.5f);

  Any a(1.5f), b(2), c(3u);
  const Any result = Get("Mix").Invoke(AnyRef(gadget), {&a, &b, &c});
  EXPECT_EQ(result.GetType(), Meta::Data::Find("float"));
  // 1.5 + 2 + 3 + 6.5 = 13, where 6.5 is the level set by the call before.
  EXPECT_FLOAT_EQ(result.Get<float>(), 1.5f + 2 + 3 + 6.5f);
  EXPECT_EQ(Gadget::calls, 2);
}

TEST_F(Methods, StaticRecordsIgnoreTheObject)
{
  Any a(1.0f), b(2.0f), c(3.0f);
  std::vector<Any*> args{&a, &b, &c};
  Gadget unrelated;
  // Calls Make with no object, with an object it has no use for and with an empty reference. Each
  // gives 1 + 2 + 3 = 6, and none of them is refused for the object.
  for (const Any& made : {Get("Make").Invoke(args), Get("Make").Invoke(AnyRef(unrelated), args),
                          Get("Make").Invoke(AnyRef(), args)})
  {
    ASSERT_EQ(made.GetType(), &Meta::TypeOf<Gadget>());
    EXPECT_EQ(made.Get<Gadget>().level, 6.0f);
  }
  EXPECT_EQ(Gadget::staticCalls, 3);
}

TEST_F(Methods, ReferenceParametersBindToTheCallersValues)
{
  Any text(std::string("callers"));
  Any id(77u);
  Get("Remember").Invoke({&text, &id});
  // Equal addresses show that the parameter was bound to the string inside the Any; a converted or
  // copied string would lie elsewhere.
  EXPECT_EQ(Gadget::lastText, text.GetValue());
  EXPECT_EQ(Gadget::lastId, 77u);

  Gadget gadget;
  Any number(4.0f);
  Get("Double").Invoke(AnyRef(gadget), {&number});
  // 4 became 8 in the Any itself, so a reference parameter can serve as an output.
  EXPECT_EQ(number.Get<float>(), 8.0f);
}

TEST_F(Methods, ReferenceResultsComeBackAsIndependentCopies)
{
  Gadget gadget;
  Any name = Get("GetName").Invoke(AnyRef(gadget));
  ASSERT_EQ(name.GetType(), Meta::Data::Find("string"));
  // GetName returns a reference, but the result holds a string of its own. Changing it therefore
  // cannot reach into the gadget.
  EXPECT_NE(name.GetValue(), &gadget.name);
  name.Get<std::string>() = "changed";
  EXPECT_EQ(gadget.name, "gadget");

  Gadget source;
  source.level = 9.0f;
  source.name = "source";
  Any sourceValue(source);
  Any assigned = Get("operator=").Invoke(AnyRef(gadget), {&sourceValue});
  EXPECT_EQ(gadget.level, 9.0f);
  ASSERT_EQ(assigned.GetType(), &Meta::TypeOf<Gadget>());
  // operator= returns the gadget itself, yet the result is a copy: setting its level to 1 leaves
  // the gadget at 9.
  EXPECT_NE(assigned.GetValue(), &gadget);
  assigned.Get<Gadget>().level = 1.0f;
  EXPECT_EQ(gadget.level, 9.0f);
}

TEST_F(Methods, PointerResultsPointAtTheObjectAndNeverDeleteIt)
{
  Gadget gadget;
  g_WidgetsDeleted = 0;
  {
    // The inner block ends the life of all these Any values before the counter is read, so a
    // delete in one of their destructors would be seen.
    Any widget = Get("GetWidget").Invoke(AnyRef(gadget));
    EXPECT_EQ(widget.GetType(), &Meta::TypeOf<Widget>());
    EXPECT_EQ(widget.GetPointer<Widget>(), &gadget.widget);
    // The result passes straight on to a pointer parameter.
    Any same = Get("IsWidget").Invoke(AnyRef(gadget), {&widget});
    EXPECT_TRUE(same.Get<bool>());
    // Copies the pointer, not the Widget; its class information says that it cannot be copied.
    Any copy(widget);
    EXPECT_EQ(copy.GetPointer<Widget>(), &gadget.widget);
  }
  EXPECT_EQ(g_WidgetsDeleted, 0);

  // A null pointer that still has the type Widget is a proper argument. The call is made and
  // compares null with the widget, in contrast to an empty Any, which is refused.
  Any null = Any::FromPointer(static_cast<Widget*>(nullptr));
  EXPECT_FALSE(Get("IsWidget").Invoke(AnyRef(gadget), {&null}).Get<bool>());
}

TEST_F(Methods, CharPointerParametersTakeHeldPointersAndStrings)
{
  Gadget gadget;
  // A held pointer is passed as it is; for a held std::string, the parameter gets its characters.
  Any pointer = Any::FromPointer("four");
  EXPECT_EQ(Get("Length").Invoke(AnyRef(gadget), {&pointer}).Get<std::size_t>(), 4u);
  Any text(std::string("seven!!"));
  EXPECT_EQ(Get("Length").Invoke(AnyRef(gadget), {&text}).Get<std::size_t>(), 7u);
}

TEST_F(Methods, CallsWithoutValuesAreRefusedAndReported)
{
  ReportCapture capture;
  Gadget gadget;
  Any empty;
  // Three ways to lack a value are tried in turn: a null entry in the list, an Any that holds
  // nothing and a reference to no object. The argument count is right each time, so the count
  // check lets them through.
  std::vector<Any*> missing{nullptr};
  EXPECT_TRUE(Get("SetLevel").Invoke(AnyRef(gadget), missing).IsEmpty());
  EXPECT_TRUE(Get("SetLevel").Invoke(AnyRef(gadget), {&empty}).IsEmpty());
  Any value(1.0f);
  EXPECT_TRUE(Get("SetLevel").Invoke(AnyRef(), {&value}).IsEmpty());
  EXPECT_EQ(Gadget::calls, 0);
  EXPECT_NE(capture.Take().find("[ERROR] Reflected call of \"SetLevel\" not made"),
            std::string::npos);
}

TEST_F(Methods, OverloadCandidatesAreNeverCalledThroughReflection)
{
  Gadget gadget;
  Any text("x"), id(1u);
  std::vector<Any*> one{&text};
  std::vector<Any*> two{&text, &id};
  // Each candidate is tried with one and with two arguments, so each meets its own right count
  // once and is refused all the same. Candidates are there to be selected from, not to be invoked.
  for (const std::shared_ptr<Meta::Method>& candidate :
       Meta::TypeOf<Gadget>().GetOverloads().at("Pair"))
  {
    EXPECT_TRUE(candidate->Invoke().IsEmpty());
    EXPECT_TRUE(candidate->Invoke(one).IsEmpty());
    EXPECT_TRUE(candidate->Invoke(AnyRef(gadget), one).IsEmpty());
    EXPECT_TRUE(candidate->Invoke(AnyRef(gadget), two).IsEmpty());
    EXPECT_TRUE(candidate->Invoke(AnyRef(gadget)).IsEmpty());
  }
  EXPECT_EQ(Gadget::calls, 0);
  EXPECT_EQ(Meta::TypeOf<Gadget>().GetMethod("Pair"), nullptr);
}

TEST(LuaName, OperatorsMapToMetamethodsAndOtherNamesStay)
{
  // The signature plays no part in the script name, so one empty function serves for all the
  // cases; even "operator-()" is told from "operator-" by its text.
  struct Op
  {
    void F() {}
  };
  // Only a whole name is replaced, so an extra letter in front or a space behind leaves it alone.
  // Lua has no metamethods for != and >, which it works out from __eq and __lt, and none for
  // assignment, which becomes a plain method.
  const std::pair<const char*, const char*> cases[] = {
    {"operator+", "__add"},       {"operator-", "__sub"},       {"operator-()", "__unm"},
    {"operator*", "__mul"},       {"operator/", "__div"},       {"operator%", "__mod"},
    {"operator==", "__eq"},       {"operator<", "__lt"},        {"operator<=", "__le"},
    {"operator=", "assign"},      {"operator!=", "operator!="}, {"xoperator+", "xoperator+"},
    {"operator+ ", "operator+ "}, {"operator>", "operator>"},   {"Length", "Length"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.first);
    auto method = Meta::MakeMethod(c.first, &Op::F);
    EXPECT_EQ(method->GetLuaName(), c.second);
  }
}

// Overload selection by argument count and kind.
struct Vec
{
};
// The two forms take one argument each and differ only in its class, so counting cannot decide
// between them.
struct Pt
{
  Vec Minus(const Pt&) const { return Vec(); }
  Pt Minus(const Vec&) const { return Pt(); }
};
struct DerivedPt : Pt
{
};

TEST_F(Methods, OverloadGroupsPickByCountAndKind)
{
  // The Pair functions lend their signatures here and are not called; the group stands apart from
  // the records of Gadget.
  Meta::Data::OverloadList play{
    Meta::MakeOverload<95>("PlayEffect",
                           static_cast<void (Gadget::*)(const std::string&)>(&Gadget::Pair)),
    Meta::MakeOverload<95>(
      "PlayEffect", static_cast<void (Gadget::*)(const std::string&, unsigned)>(&Gadget::Pair)),
  };
  Any name("Hit"), number(2u), numericText("12"), word("twelve"), flag(true);
  auto pick = [&](std::vector<Any*> args) {
    return Meta::SelectOverload(play, Meta::AnyArgumentProbe(args));
  };
  EXPECT_EQ(pick({&name}), play[0].get());
  EXPECT_EQ(pick({&name, &number}), play[1].get());
  EXPECT_EQ(pick({&number}), play[0].get()); // a number passes the string test
  // Follows Lua's own conversions: the text "12" counts as a number, while "twelve" and a bool do
  // not.
  EXPECT_EQ(pick({&name, &numericText}), play[1].get());
  EXPECT_EQ(pick({&name, &word}), nullptr);
  EXPECT_EQ(pick({&name, &flag}), nullptr);
  // The count has to fit exactly: the group takes one or two arguments, so none and three both
  // give null.
  EXPECT_EQ(pick({}), nullptr);
  EXPECT_EQ(pick({&name, &number, &number}), nullptr);

  Meta::Data::OverloadList minus{
    Meta::MakeOverload<105>("operator-", static_cast<Vec (Pt::*)(const Pt&) const>(&Pt::Minus)),
    Meta::MakeOverload<105>("operator-", static_cast<Pt (Pt::*)(const Vec&) const>(&Pt::Minus)),
  };
  Pt point;
  Vec vector;
  DerivedPt derived;
  Any pointArg = Any::FromPointer(&point);
  Any vectorArg = Any::FromPointer(&vector);
  Any derivedArg = Any::FromPointer(&derived);
  EXPECT_EQ(Meta::SelectOverload(minus, Meta::AnyArgumentProbe({&pointArg})), minus[0].get());
  EXPECT_EQ(Meta::SelectOverload(minus, Meta::AnyArgumentProbe({&vectorArg})), minus[1].get());
  // The class has to match exactly. A DerivedPt is not accepted as the Pt it derives from, so
  // neither candidate fits.
  EXPECT_EQ(Meta::SelectOverload(minus, Meta::AnyArgumentProbe({&derivedArg})), nullptr);
  EXPECT_EQ(Meta::SelectOverload(minus, Meta::AnyArgumentProbe({&name})), nullptr);
  EXPECT_EQ(minus[0]->GetLuaName(), "__sub");
  EXPECT_EQ(Meta::SelectOverload(Meta::Data::OverloadList(), Meta::AnyArgumentProbe({})), nullptr);
}

TEST_F(Methods, TheEarlierCandidateWinsWhenBothAccept)
{
  struct Twin
  {
    void A(float) {}
    void B(unsigned) {}
  };
  Meta::Data::OverloadList twins{Meta::MakeOverload<1>("T", &Twin::A),
                                 Meta::MakeOverload<1>("T", &Twin::B)};
  // An int is neither float nor unsigned, but both parameters are of the kind Number and accept
  // it. Nothing ranks the closer type, so the order of the list decides.
  Any number(3);
  EXPECT_EQ(Meta::SelectOverload(twins, Meta::AnyArgumentProbe({&number})), twins[0].get());
  EXPECT_EQ(twins[0]->GetParameterKinds()[0], Meta::ParameterKind::Number);
}
}
