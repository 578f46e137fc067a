// The room writer: a room read from any file is written, read back and
// written again; the two writes are the same bytes.
#include "fuzz/FuzzTarget.h"

#include "reflection/Serializer.h"
#include "rooms/Room.h"

namespace
{
std::string Write(const Room& room)
{
  Util::Serializer writer;
  writer.OpenWriteText("fuzz.txt");
  room.WriteStream(writer);
  return writer.GetText();
}
}

EH_FUZZ_TARGET(room_roundtrip)
{
  Fuzz::Setup();
  static const std::string input = Fuzz::ScratchPath("Data/Rooms/RoundTripIn.txt");
  static const std::string back = Fuzz::ScratchPath("Data/Rooms/RoundTripBack.txt");
  Fuzz::WriteBytes(input, data, size);
  Room first;
  if (!first.LoadFromFile(input))
    return;
  const std::string written = Write(first);
  Fuzz::WriteBytes(back, reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  Room second;
  FUZZ_CHECK(second.LoadFromFile(back), "the written room does not read whole:\n" + written);
  const std::string again = Write(second);
  FUZZ_CHECK(again == written, "second write differs:\n" + written + "\n----\n" + again);
}
