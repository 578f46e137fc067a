// The text object format's writer: an object read from any text is written,
// read back and written again.  The two writes are the same bytes and the
// two objects read from them are equal.  Against the object read from the
// input, every value without floating point reads back exactly (numbers
// with a fraction are written with six digits, so only their count is
// compared, and a set of doubles may merge two that print alike).
#include "fuzz/FuzzTarget.h"

#include "components/TestComp.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Serializer.h"

namespace
{
TestComp Read(const std::string& text)
{
  Util::Serializer serializer;
  serializer.OpenReadText(text, "fuzz.txt");
  TestComp comp;
  serializer.ReadObject(comp);
  return comp;
}

std::string Write(const TestComp& comp)
{
  Util::Serializer serializer;
  serializer.OpenWriteText("fuzz.txt");
  serializer.WriteVariable("TestComp", comp);
  return serializer.GetText();
}

// The entries of the record that differ between the two objects.
std::string Differences(const TestComp& a, const TestComp& b)
{
  std::string names;
  const Meta::Data& record = *a.GetType();
  for (const auto& entry : record.GetMembers())
    if (!entry.second->Compare(const_cast<TestComp*>(&a), const_cast<TestComp*>(&b)))
      names += " " + entry.first;
  return names;
}

std::string Losses(const TestComp& input, const TestComp& back)
{
  std::string names;
  const auto lost = [&names](bool same, const char* name) {
    if (!same)
      names += std::string(" ") + name;
  };
  lost(input.m_PairTest == back.m_PairTest, "PairTest");
  lost(input.m_MapTest == back.m_MapTest, "MapTest");
  lost(input.m_MMapTest == back.m_MMapTest, "MMapTest");
  lost(input.m_SetTest == back.m_SetTest, "SetTest");
  lost(input.m_MSetTest == back.m_MSetTest, "MSetTest");
  lost(input.m_UMSetTest == back.m_UMSetTest, "UMSetTest");
  lost(input.m_UMapTest.size() == back.m_UMapTest.size(), "UMapTest");
  lost(input.m_UMMapTest.size() == back.m_UMMapTest.size(), "UMMapTest");
  return names;
}
}

EH_FUZZ_TARGET(text_object_roundtrip)
{
  Fuzz::Setup();
  const TestComp first = Read(std::string(reinterpret_cast<const char*>(data), size));
  const std::string written = Write(first);
  const TestComp second = Read(written);
  FUZZ_CHECK(Losses(first, second).empty(),
             "read back lost values of:" + Losses(first, second) + "\nwritten:\n" + written);
  const std::string again = Write(second);
  FUZZ_CHECK(again == written, "second write differs:\n" + written + "\n----\n" + again);
  const TestComp third = Read(again);
  FUZZ_CHECK(Differences(second, third).empty(),
             "second read differs in:" + Differences(second, third) + "\nwritten:\n" + again);
}
