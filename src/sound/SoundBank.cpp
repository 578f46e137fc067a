/*
 * Turns the text of a bank file into event definitions for the audio platform. ReadSoundBank()
 * loads the text, lets a BankReader fill SoundEventDesc and SoundParameterDesc records from it,
 * then checks and converts these into EventDefinition objects. The reader knows the braces, commas
 * and lists itself and finds the other entries by name in the reflection records registered at the
 * end. The first problem stops the work at any stage, and the caller's event list is replaced only
 * after the last check has passed.
 */
#include "sound/SoundBank.h"

#include "core/TextFile.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"

#include <algorithm>

const Meta::Data* SoundParameterDesc::GetType() const
{
  return &Meta::TypeOf<SoundParameterDesc>();
}

const Meta::Data* SoundEventDesc::GetType() const
{
  return &Meta::TypeOf<SoundEventDesc>();
}

namespace
{
using Platform::Audio::EventDefinition;
using Platform::Audio::ParameterDefinition;
using Platform::Audio::ParameterDrive;

// Walks a bank file's blocks by hand, so that anything unexpected becomes a
// problem with its line instead of a report box: entry values are read by
// the records' own members.
class BankReader
{
public:
  // Keeps references only, so the serializer and the text must outlive the reader. The text must
  // be the one the serializer has opened, because Fail() counts its lines.
  BankReader(Util::Serializer& serializer, const std::string& text)
    : m_Serializer(serializer), m_Stream(serializer.stream), m_Text(text)
  {
  }

  // Reads the whole file: an outer block that holds the entry "Events" exactly once, with nothing
  // but blanks and comments after it. At the end of the text Peek() gives kEnd, which is not "}",
  // so the loop runs once more, Word() comes back empty and the missing brace ends in Fail()
  // instead of an endless loop.
  bool ReadEvents(std::vector<SoundEventDesc>& events)
  {
    if (!Expect('{'))
      return false;
    bool seen = false;
    for (int next = Peek(); next != '}'; next = Peek())
    {
      const std::string name = Word();
      if (name != "Events" || seen)
        return Fail(name.empty() ? "an entry name is missing"
                                 : "unexpected entry \"" + name + "\"");
      seen = true;
      if (!ReadList(events, &BankReader::ReadEvent))
        return false;
    }
    // Peek() left the closing brace in the stream; it has to be taken before the check for
    // trailing text.
    m_Stream.get();
    if (!seen)
      return Fail("the list \"Events\" is missing");
    if (Peek() != kEnd)
      return Fail("text after the closing \"}\"");
    return true;
  }

  const std::string& GetProblem() const { return m_Problem; }

private:
  // Reads "{ a, b }" and appends to the list, so a second "Files" entry in one event adds to the
  // first. An empty "{ }" is accepted, but a comma must be followed by another element: in { "a",
  // } ReadString() meets the brace and fails.
  template <class T>
  bool ReadList(std::vector<T>& list, bool (BankReader::*readElement)(T&))
  {
    if (!Expect('{'))
      return false;
    if (Peek() == '}')
    {
      m_Stream.get();
      return true;
    }
    for (;;)
    {
      // A fresh element for each round, so entries left out get the defaults of the class and not
      // the values of the element before.
      T element{};
      if (!(this->*readElement)(element))
        return false;
      list.push_back(std::move(element));
      const int next = Peek();
      m_Stream.get();
      if (next == '}')
        return true;
      if (next != ',')
        return Fail("\",\" or \"}\" expected after a list element");
    }
  }

  bool ReadString(std::string& value)
  {
    if (Peek() != '"')
      return Fail("a text in double quotes expected");
    m_Serializer.ReadStringHelper(value);
    // A failed stream after the helper means that the text ran out before the closing quote.
    // Fail() returns false, which makes it usable as the second half of the condition.
    return static_cast<bool>(m_Stream) || Fail("a text is not closed");
  }

  bool ReadParameter(SoundParameterDesc& parameter)
  {
    // Without an event, ReadBlock() does not treat "Files" and "Parameters" as lists, so in a
    // parameter they are looked up like any other name.
    return ReadBlock(&parameter, Meta::TypeOf<SoundParameterDesc>(), nullptr);
  }

  bool ReadEvent(SoundEventDesc& event)
  {
    return ReadBlock(&event, Meta::TypeOf<SoundEventDesc>(), &event);
  }

  // One record block: the lists are read here, every other entry by its member.
  bool ReadBlock(void* object, const Meta::Data& record, SoundEventDesc* event)
  {
    if (!Expect('{'))
      return false;
    // Entries may come in any order and need no separator. A comma between two entries gives an
    // empty Word() and is reported as a missing name.
    for (int next = Peek(); next != '}'; next = Peek())
    {
      const std::string name = Word();
      if (event && name == "Files")
      {
        if (!ReadList(event->m_Files, &BankReader::ReadString))
          return false;
        continue;
      }
      if (event && name == "Parameters")
      {
        if (!ReadList(event->m_Parameters, &BankReader::ReadParameter))
          return false;
        continue;
      }
      // The record decides which names exist; `object` must be of the class that `record`
      // describes, since the member writes through the untyped pointer.
      const Meta::Member* member = record.GetMember(name);
      if (!member)
        return Fail(name.empty() ? "an entry name is missing"
                                 : "unknown entry \"" + name + "\" in a " + record.GetName());
      // Checked before the member reads, so that an unquoted text is reported with the name of its
      // entry.
      if (member->GetType() == &Meta::TypeOf<std::string>() && Peek() != '"')
        return Fail("the value of \"" + name + "\" is not a text in double quotes");
      member->Deserialize(object, m_Serializer);
      if (!m_Stream)
        return Fail("the value of \"" + name + "\" cannot be read");
    }
    m_Stream.get();
    return true;
  }

  // Skips white space and "//" comments; the next character, not taken.
  int Peek()
  {
    for (;;)
    {
      const int c = m_Stream.peek();
      if (c == std::char_traits<char>::eof())
      {
        // Looking at the end sets the stream's end flag, with which the next read or tellg() would
        // fail; clearing it keeps the position available to Fail().
        m_Stream.clear();
        return kEnd;
      }
      if (Util::Serializer::IsBlank(c))
      {
        m_Stream.get();
        continue;
      }
      if (c == '/')
      {
        // One character of lookahead cannot tell a comment from a single slash, so the first slash
        // is taken and put back when no second one follows. A single slash is then returned like
        // any other character.
        m_Stream.get();
        if (m_Stream.peek() == '/')
        {
          std::string rest;
          std::getline(m_Stream, rest);
          continue;
        }
        m_Stream.unget();
      }
      return c;
    }
  }

  bool Expect(char wanted)
  {
    if (Peek() != wanted)
      return Fail(std::string("\"") + wanted + "\" expected");
    m_Stream.get();
    return true;
  }

  // A name: letters up to white space or a brace.
  std::string Word()
  {
    // Skips blanks and comments before the name. The result is empty when a delimiter or the end
    // of the text comes first, which the callers report as a missing name.
    Peek();
    std::string word;
    for (int c = m_Stream.peek();
         c != std::char_traits<char>::eof() && !Util::Serializer::IsBlank(c) && c != '{' &&
         c != '}' && c != ',' && c != '"';
         c = m_Stream.peek())
      word += static_cast<char>(m_Stream.get());
    m_Stream.clear();
    return word;
  }

  bool Fail(const std::string& what)
  {
    // tellg() gives -1 on a failed stream, so the state is cleared first; the lower bound of 0
    // covers a position that is still not available.
    m_Stream.clear();
    const auto at = static_cast<std::size_t>(std::max<std::streamoff>(m_Stream.tellg(), 0));
    const auto line =
      1 + std::count(m_Text.begin(), m_Text.begin() + std::min(at, m_Text.size()), '\n');
    m_Problem = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  // Cannot be mistaken for a character, because peek() returns characters as non-negative values.
  static constexpr int kEnd = std::char_traits<char>::eof();

  Util::Serializer& m_Serializer;
  std::iostream& m_Stream;
  const std::string& m_Text;
  // Empty until Fail() sets it.
  std::string m_Problem;
};

// Compares exactly, including case. An empty text counts as "None"; for an unknown text the result
// is false and `drive` keeps its value.
bool ToDrive(const std::string& text, ParameterDrive& drive)
{
  if (text == "Volume")
    drive = ParameterDrive::Volume;
  else if (text == "Pitch")
    drive = ParameterDrive::Pitch;
  else if (text == "None" || text.empty())
    drive = ParameterDrive::None;
  else
    return false;
  return true;
}

// Keeps the last slash, so a file name can be appended directly: "Data/Main.bank" gives "Data/". A
// name without a folder gives an empty text, and the sound files then stay relative.
std::string Folder(const std::string& fileName)
{
  const std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}
}

bool ReadSoundBank(const std::string& fileName, std::vector<EventDefinition>& events,
                   std::string& problem, Util::ReadFailure* failure)
{
  std::string text;
  // A local copy, because the problem text needs the reason even when the caller passes no
  // `failure`.
  Util::ReadFailure readFailure;
  const bool opened = Util::ReadTextFile(fileName, text, &readFailure);
  if (failure)
    *failure = readFailure;
  if (!opened)
  {
    problem = "the file cannot be opened (" + readFailure.Reason() + ")";
    return false;
  }

  Util::Serializer serializer;
  serializer.OpenReadText(text, fileName);
  BankReader reader(serializer, text);
  std::vector<SoundEventDesc> read;
  if (!reader.ReadEvents(read))
  {
    problem = reader.GetProblem();
    return false;
  }

  const std::string folder = Folder(fileName);
  // Collected apart from `events`, so that a problem in a later event leaves the caller's list as
  // it was.
  std::vector<EventDefinition> made;
  for (const SoundEventDesc& desc : read)
  {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // It also refuses an event without a path, since the path is empty by default.
    if (desc.m_Path.rfind("event:/", 0) != 0)
    {
      problem = "the event path \"" + desc.m_Path + "\" does not begin with \"event:/\"";
      return false;
    }
    EventDefinition event;
    event.path = desc.m_Path;
    // Taken by value because the slashes are changed in the copy: with the folder "Data/",
    // "Sounds\Step.wav" becomes "Data/Sounds/Step.wav".
    for (std::string path : desc.m_Files)
    {
      std::replace(path.begin(), path.end(), '\\', '/');
      event.files.push_back(folder + path);
    }
    event.loop = desc.m_Loop;
    event.volume = desc.m_Volume;
    event.pitch = desc.m_Pitch;
    event.fadeOut = desc.m_FadeOut;
    for (const SoundParameterDesc& parameterDesc : desc.m_Parameters)
    {
      ParameterDefinition parameter;
      parameter.name = parameterDesc.m_Name;
      parameter.min = parameterDesc.m_Min;
      // Keeps the range from being reversed. With Min 2 and no Max entry the default 1 is raised
      // to 2, and the range is the single value 2.
      parameter.max = std::max(parameterDesc.m_Min, parameterDesc.m_Max);
      parameter.defaultValue = parameterDesc.m_Default;
      if (!ToDrive(parameterDesc.m_Drives, parameter.drives))
      {
        problem = "the parameter \"" + parameter.name + "\" of \"" + desc.m_Path + "\" drives \"" +
                  parameterDesc.m_Drives + "\" (\"Volume\", \"Pitch\" or \"None\")";
        return false;
      }
      event.parameters.push_back(parameter);
    }
    made.push_back(std::move(event));
  }
  events = std::move(made);
  return true;
}

// ReadBlock() accepts only entries that this record knows, so a new field can be read from a bank
// file only after it has been added here.
template <>
void Meta::Register<SoundParameterDesc>(Meta::Data& record)
{
  Meta::Registrar<SoundParameterDesc> r(record, "SoundParameterDesc");
  r.ValueHandler();
  r.Description("A named parameter of a sound event in a bank file");
  r.Constructor<>();
  r.AddMember("m_Name", &SoundParameterDesc::m_Name).SetExpose().SetSerialize();
  r.AddMember("m_Min", &SoundParameterDesc::m_Min).SetExpose().SetSerialize();
  r.AddMember("m_Max", &SoundParameterDesc::m_Max).SetExpose().SetSerialize();
  r.AddMember("m_Default", &SoundParameterDesc::m_Default).SetExpose().SetSerialize();
  r.AddMember("m_Drives", &SoundParameterDesc::m_Drives).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

// The two lists are members of the record as well, but ReadBlock() catches their names first and
// reads them itself.
template <>
void Meta::Register<SoundEventDesc>(Meta::Data& record)
{
  Meta::Registrar<SoundEventDesc> r(record, "SoundEventDesc");
  r.ValueHandler();
  r.Description("A sound event of a bank file: its path, sound files and properties");
  r.Constructor<>();
  r.AddMember("m_Path", &SoundEventDesc::m_Path).SetExpose().SetSerialize();
  r.AddMember("m_Files", &SoundEventDesc::m_Files).SetExpose().SetSerialize();
  r.AddMember("m_Loop", &SoundEventDesc::m_Loop).SetExpose().SetSerialize();
  r.AddMember("m_Volume", &SoundEventDesc::m_Volume).SetExpose().SetSerialize();
  r.AddMember("m_Pitch", &SoundEventDesc::m_Pitch).SetExpose().SetSerialize();
  r.AddMember("m_FadeOut", &SoundEventDesc::m_FadeOut).SetExpose().SetSerialize();
  r.AddMember("m_Parameters", &SoundEventDesc::m_Parameters).SetExpose().SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}
