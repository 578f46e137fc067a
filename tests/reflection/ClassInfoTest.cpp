// The class-information variants.
#include "ReflectionTestSupport.h"

#include <memory>
#include <string>

namespace
{
// Each destructor adds to its own counter, so a test can tell a delete that ran both from one that
// stopped at the base.
int g_BaseDestroyed = 0;
int g_DerivedDestroyed = 0;

struct AbstractBase
{
  virtual ~AbstractBase() { ++g_BaseDestroyed; }
  virtual int Value() const = 0;
};

struct Concrete : AbstractBase
{
  ~Concrete() override { ++g_DerivedDestroyed; }
  int Value() const override { return payload.size(); }
  std::string payload = "abc";
};

// Can be built but not copied, so a variant whose code called the copy constructor would not
// compile for it; 42 shows that the constructor ran.
struct BuildOnly
{
  BuildOnly() = default;
  BuildOnly(const BuildOnly&) = delete;
  int marker = 42;
};

TEST(ClassInfo, BuiltinTypesStartAtZeroAndCopy)
{
  Meta::ClassInfo* ints = Meta::Data::Find("int")->GetClassInfo();
  void* zero = ints->New();
  EXPECT_EQ(*static_cast<int*>(zero), 0);
  *static_cast<int*>(zero) = 17;
  void* copy = ints->NewCopy(zero);
  EXPECT_NE(copy, zero);
  EXPECT_EQ(*static_cast<int*>(copy), 17);
  EXPECT_TRUE(ints->IsCopyable());
  ints->Delete(zero);
  ints->Delete(copy);
  ints->Delete(nullptr);

  Meta::ClassInfo* strings = Meta::Data::Find("string")->GetClassInfo();
  void* text = strings->New();
  EXPECT_EQ(*static_cast<std::string*>(text), "");
  strings->Delete(text);

  // A null destination is refused: Construct hands back null and CopyConstruct returns without a
  // copy. &copy merely supplies a source address that is not null.
  EXPECT_EQ(ints->Construct(nullptr), nullptr);
  ints->CopyConstruct(nullptr, &copy);
  EXPECT_NE(ints->GetLuaClassKey(), strings->GetLuaClassKey());
}

TEST(ClassInfo, ConstructAndDestructWorkInPlace)
{
  Meta::ClassInfo* strings = Meta::DerivedClassInfo<std::string>::Instance();
  // A byte array has alignment 1 by itself, so alignas is needed before a string may be built in
  // it.
  alignas(std::string) unsigned char memory[sizeof(std::string)];
  EXPECT_EQ(strings->Construct(memory), memory);
  EXPECT_EQ(*reinterpret_cast<std::string*>(memory), "");
  // Ends the string but leaves the array, which lets the next CopyConstruct build in the same
  // memory.
  strings->Destruct(memory);
  const std::string source = "a text longer than the small-string buffer of the library";
  strings->CopyConstruct(memory, &source);
  EXPECT_EQ(*reinterpret_cast<std::string*>(memory), source);
  strings->Destruct(memory);
}

TEST(ClassInfo, NoConstructorsBuildsNothingButDeletesTheMostDerivedObject)
{
  Meta::ClassInfo* info = Meta::DerivedClassInfoNoConstructors<AbstractBase>::Instance();
  EXPECT_EQ(info->New(), nullptr);
  Concrete source;
  EXPECT_EQ(info->NewCopy(&source), nullptr);
  EXPECT_FALSE(info->IsCopyable());

  // source is still alive here and ends after the checks, so the counts below come from Delete
  // alone.
  g_BaseDestroyed = g_DerivedDestroyed = 0;
  std::unique_ptr<AbstractBase> owned = std::make_unique<Concrete>();
  // release() gives up ownership before Delete takes the object; otherwise it would be destroyed
  // twice.
  info->Delete(owned.release());
  EXPECT_EQ(g_DerivedDestroyed, 1);
  EXPECT_EQ(g_BaseDestroyed, 1);
  info->Delete(nullptr);
}

TEST(ClassInfo, NoCopyConstructorBuildsButNeverCopies)
{
  Meta::ClassInfo* info = Meta::DerivedClassInfoNoCopyConstructor<BuildOnly>::Instance();
  void* built = info->New();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(static_cast<BuildOnly*>(built)->marker, 42);
  EXPECT_EQ(info->NewCopy(built), nullptr);
  EXPECT_FALSE(info->IsCopyable());

  // A copy of marker would write 42 over the pattern, so 0xAB in each byte shows that
  // CopyConstruct wrote nothing.
  unsigned char memory[sizeof(BuildOnly)];
  std::fill(std::begin(memory), std::end(memory), 0xAB);
  info->CopyConstruct(memory, built);
  for (unsigned char byte : memory)
    EXPECT_EQ(byte, 0xAB);
  info->Delete(built);
}

TEST(ClassInfo, OneObjectPerTypeAndVariant)
{
  EXPECT_EQ(Meta::DerivedClassInfo<int>::Instance(), Meta::DerivedClassInfo<int>::Instance());
  EXPECT_NE(static_cast<void*>(Meta::DerivedClassInfo<int>::Instance()),
            static_cast<void*>(Meta::DerivedClassInfo<float>::Instance()));
  EXPECT_EQ(Meta::Data::Find("int")->GetClassInfo(), Meta::DerivedClassInfo<int>::Instance());
}
}
