// The archetype writer: an archetype read from any file is written, read
// back and written again; the two writes are the same bytes.
#include "fuzz/FuzzTarget.h"

#include "engine/ArchetypeManager.h"
#include "engine/GameObject.h"
#include "reflection/Serializer.h"

#include <memory>

namespace
{
std::string Write(const GameObject& object)
{
  Util::Serializer writer;
  writer.OpenWriteText("fuzz.txt");
  object.WriteStream(writer, nullptr);
  return writer.GetText();
}

// The object comes back even when the text was not read to its end. Only whole reports the
// difference, so a caller that passes null cannot see it.
std::unique_ptr<GameObject> Read(const std::string& text, bool* whole = nullptr)
{
  Util::Serializer reader;
  reader.OpenReadText(text, "fuzz.txt");
  auto object = std::make_unique<GameObject>();
  const bool readToEnd = Engine::ArchetypeManager::AddComponentsFromStream(*object, reader);
  if (whole)
    *whole = readToEnd;
  return object;
}
}

EH_FUZZ_TARGET(archetype_roundtrip)
{
  Fuzz::Setup();
  static const std::string path = Fuzz::ScratchPath("Data/Archetypes/RoundTrip.txt");
  Fuzz::WriteBytes(path, data, size);
  Engine::ArchetypeManager manager;
  const std::unique_ptr<GameObject> first = manager.LoadArchetype(path);
  FUZZ_CHECK(first != nullptr, "the archetype file could not be opened");
  // The input may be malformed or laid out in another way, so the comparison starts from this
  // first write and not from the input bytes.
  const std::string written = Write(*first);
  bool whole = false;
  const std::unique_ptr<GameObject> second = Read(written, &whole);
  // Checked ahead of the second write, so that a read that stopped early is reported as such and
  // not as differing text.
  FUZZ_CHECK(whole, "the written archetype does not read to its end:\n" + written);
  const std::string again = Write(*second);
  FUZZ_CHECK(again == written, "second write differs:\n" + written + "\n----\n" + again);
}
