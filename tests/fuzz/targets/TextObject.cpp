// The text object format reading one object through its type record: the
// test component, which holds a pair and one container of every map and set
// kind (and so characters, strings, numbers and nested blocks).
#include "fuzz/FuzzTarget.h"

#include "components/TestComp.h"
#include "reflection/Serializer.h"

EH_FUZZ_TARGET(text_object)
{
  Fuzz::Setup();
  Util::Serializer serializer;
  serializer.OpenReadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  TestComp comp;
  serializer.ReadObject(comp);
  serializer.ReadToEnd();
  serializer.ReadLineNumber();
}
