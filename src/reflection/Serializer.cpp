#include "reflection/Serializer.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"
#include "math/MathText.h"
#include "reflection/BraceScan.h"
#include "reflection/Data.h"
#include "reflection/Member.h"
#include "reflection/Property.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Util
{
namespace
{
using Traits = std::istream::traits_type;

// Entries get the object's address to read and write through.
void* Address(const void* object)
{
  return const_cast<void*>(object);
}
}

Serializer::Serializer() : stream(nullptr)
{
  stream.rdbuf(&m_Text);
}

Serializer::~Serializer()
{
  Close();
}

void Serializer::Reset(const std::string& name, Mode mode)
{
  Close();
  depth = 0;
  fileName = name;
  m_Mode = mode;
  m_ReadErrors = 0;
  m_ValueErrors = 0;
  m_Faults.Clear();
  m_CountedUpTo = 0;
  m_LineEndsCounted = 0;
  m_WriteError.clear();
  m_PlaceName.reset();
  m_Places.reset();
  m_NotedBlock = TextPlaces::kNone;
  m_Refusal.clear();
  m_Text.StartWriting();
  stream.rdbuf(&m_Text);
  // The stream's defaults: decimal numbers, general floats with 6 digits,
  // white space skipped; truth values as words.
  stream.flags(std::ios::dec | std::ios::skipws | std::ios::boolalpha);
  stream.precision(6);
}

bool Serializer::OpenRead(const std::string& path, ReadFailure* failure)
{
  Reset(path, Mode::Read);
  std::string text;
  if (!ReadTextFile(path, text, failure))
  {
    m_Mode = Mode::Closed;
    stream.setstate(std::ios::failbit);
    return false;
  }
  m_Text.StartReading(std::move(text));
  stream.rdbuf(&m_Text);
  return true;
}

bool Serializer::OpenWrite(const std::string& path)
{
  Reset(path, Mode::WriteFile);
  m_Writer = std::make_unique<AtomicFileWriter>(path);
  if (!m_Writer->IsOpen())
  {
    m_WriteError = m_Writer->Error();
    EH_ERROR(CannotWrite(fileName, m_WriteError));
    m_Writer.reset();
    m_Mode = Mode::Closed;
    stream.setstate(std::ios::failbit);
    return false;
  }
  // The text is gathered in memory and handed to the writer on Close.
  m_Text.StartWriting();
  stream.rdbuf(&m_Text);
  return true;
}

bool Serializer::OpenAppend(const std::string& path)
{
  std::string existing;
  const bool hadFile = ReadTextFile(path, existing);
  if (!OpenWrite(path))
    return false;
  if (hadFile)
    Put(existing);
  return true;
}

bool Serializer::OpenReadText(const std::string& text, const std::string& name)
{
  Reset(name, Mode::Read);
  m_Text.StartReading(text);
  stream.rdbuf(&m_Text);
  return true;
}

void Serializer::OpenWriteText(const std::string& name)
{
  Reset(name, Mode::WriteText);
}

std::string Serializer::GetText() const
{
  return m_Text.Text();
}

bool Serializer::Close()
{
  bool stored = true;
  switch (m_Mode)
  {
  case Mode::WriteFile: {
    const bool refused = !Storable();
    stored = !refused && !stream.bad() && m_Writer;
    m_WriteError =
      std::make_error_code(refused ? std::errc::illegal_byte_sequence : std::errc::io_error);
    if (stored)
    {
      m_Writer->Stream().write(m_Text.Text().data(),
                               static_cast<std::streamsize>(m_Text.Text().size()));
      stored = m_Writer->Commit();
      m_WriteError = m_Writer->Error();
    }
    m_Text.StartWriting();
    stream.rdbuf(&m_Text);
    m_Writer.reset();
    if (!stored && !refused)
      EH_ERROR(CannotWrite(fileName, m_WriteError));
    break;
  }
  case Mode::Read:
    // The places noted in the text get their lines before the text goes.
    if (m_Places)
      m_Places->Finish();
    m_Text.StartReading(std::string());
    stream.rdbuf(&m_Text);
    break;
  case Mode::WriteText:
  case Mode::Closed: break;
  }
  m_Mode = Mode::Closed;
  return stored;
}

bool Serializer::ReadToEnd()
{
  if (m_Mode != Mode::Read || stream.fail())
    return false;
  std::string word;
  while (ReadWord(word))
  {
    if (word.compare(0, 2, "//") != 0)
      return false;
    SkipLine();
  }
  return true;
}

int Serializer::NextPastBlanks() const
{
  if (m_Mode != Mode::Read)
    return Traits::eof();
  const char* at = PastBlanks();
  return at == m_Text.End() ? Traits::eof() : static_cast<unsigned char>(*at);
}

std::string_view Serializer::UnreadPastBlanks()
{
  if (m_Mode != Mode::Read)
    return std::string_view();
  m_Text.MoveTo(PastBlanks());
  return std::string_view(m_Text.Next(), static_cast<std::size_t>(m_Text.End() - m_Text.Next()));
}

void Serializer::Pass(std::size_t count)
{
  if (m_Mode != Mode::Read)
    return;
  const auto left = static_cast<std::size_t>(m_Text.End() - m_Text.Next());
  m_Text.MoveTo(m_Text.Next() + std::min(count, left));
}

bool Serializer::Storable()
{
  const Util::MadeText made = Made();
  if (made.refusal.empty())
    return true;
  EH_ERROR(made.refusal);
  return false;
}

Util::MadeText Serializer::Made()
{
  const std::size_t zeroByte = m_Text.Text().find('\0');
  if (m_Refusal.empty() && zeroByte != std::string::npos)
    m_Refusal = "the entry " + BraceScan::PlaceOf(m_Text.Text(), zeroByte) +
                " holds a zero byte, which the file cannot hold (it would not read back).";
  if (!m_Refusal.empty())
    return {std::string(), "The file " + fileName + " is not saved: " + m_Refusal +
                             " The file was left as it was; change the entry and save again."};
  return {m_Text.Text(), std::string()};
}

void Serializer::RefuseText(const std::string& reason)
{
  if (m_Refusal.empty())
    m_Refusal = reason;
}

const char* Serializer::PastBlanks() const
{
  return PastBlanks(m_Text.Next(), m_Text.End());
}

const char* Serializer::PastBlanks(const char* at, const char* end)
{
  while (at != end)
  {
    if (IsSpace(static_cast<unsigned char>(*at)))
      ++at;
    else if (*at == '/' && at + 1 != end && at[1] == '/')
    {
      const void* lineEnd = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
      at = lineEnd ? static_cast<const char*>(lineEnd) : end;
    }
    else
      break;
  }
  return at;
}

std::size_t Serializer::ColumnAt(std::size_t offset) const
{
  const std::string& text = m_Text.Text();
  if (offset == 0)
    return 0;
  const std::size_t lineEnd = text.rfind('\n', std::min(offset, text.size()) - 1);
  return lineEnd == std::string::npos ? offset : offset - lineEnd - 1;
}

std::size_t Serializer::ReadLineNumber()
{
  if (m_Mode != Mode::Read)
    return 0;
  // The position is asked of the buffer itself, which a failed stream
  // still knows.
  const std::string& text = m_Text.Text();
  const std::size_t position = std::min(text.size(), m_Text.Offset());
  // The line ends are counted from the position asked about last, so that
  // a report per entry of a long file does not count the whole text before
  // each one (readers mostly move forward).
  const auto at = [&text](std::size_t offset) {
    return text.begin() + static_cast<std::ptrdiff_t>(offset);
  };
  if (position >= m_CountedUpTo)
    m_LineEndsCounted +=
      static_cast<std::size_t>(std::count(at(m_CountedUpTo), at(position), '\n'));
  else
    m_LineEndsCounted -=
      static_cast<std::size_t>(std::count(at(position), at(m_CountedUpTo), '\n'));
  m_CountedUpTo = position;
  return 1 + m_LineEndsCounted;
}

const std::shared_ptr<const std::string>& Serializer::SharedFileName()
{
  if (!m_PlaceName && !fileName.empty())
    m_PlaceName = std::make_shared<const std::string>(fileName);
  return m_PlaceName;
}

FilePlace Serializer::PlaceAt(std::size_t line)
{
  return FilePlace(SharedFileName(), line);
}

BlockPlace Serializer::NoteBlock(std::size_t offset, const BlockPlace& before)
{
  if (!m_NotesPlaces || m_Mode != Mode::Read)
    return BlockPlace();
  if (!m_Places)
    m_Places = std::make_shared<TextPlaces>(SharedFileName(), m_Text.Text());
  return TextPlaces::AddBlock(m_Places, offset, before);
}

BlockPlace Serializer::ReadNotedObject(void* object, const Meta::Data& type,
                                       const BlockPlace& before, std::vector<std::string>* entries)
{
  BlockPlace block = NoteBlock(m_Text.Offset(), before);
  if (block.IsKnown())
    m_NotedBlock = m_Places->IndexOf(block);
  m_EntriesRead = entries;
  ReadObject(object, type);
  return block;
}

std::string Serializer::TextBetween(std::size_t from, std::size_t to) const
{
  const std::string& text = m_Text.Text();
  if (m_Mode != Mode::Read || from >= to || from >= text.size())
    return std::string();
  return text.substr(from, std::min(to, text.size()) - from);
}

BlockPlace Serializer::NotePlace()
{
  return NoteBlock(m_Text.Offset(), BlockPlace());
}

BlockPlace Serializer::NoteTextPlace()
{
  return NoteBlock(TextPlaces::kWholeText, BlockPlace());
}

void Serializer::ReportReadError(const std::string& message)
{
  ++m_ReadErrors;
  EH_ERROR(message + PlaceText(Place()));
}

void Serializer::ReportValueError(const std::string& message)
{
  ++m_ValueErrors;
  ReportReadError(message);
}

std::size_t Serializer::UnclosedBlockLine() const
{
  return m_Mode == Mode::Read ? BraceScan::UnclosedBlockLine(m_Text.Text()) : 0;
}

std::string Serializer::FaultReport(const std::string& text, const std::string& more)
{
  return m_Faults.Report(text, more, fileName, [this] { return ReadLineNumber(); });
}

void Serializer::Indent()
{
  if (stream.rdstate() == std::ios::goodbit)
    m_Text.Text().append(2 * static_cast<std::size_t>(depth), ' ');
}

bool Serializer::SkipSpaceBeforeValue()
{
  if (stream.rdstate() != std::ios::goodbit)
  {
    stream.setstate(std::ios::failbit);
    return false;
  }
  const char* next = m_Text.Next();
  const char* end = m_Text.End();
  while (next != end && IsSpace(static_cast<unsigned char>(*next)))
    ++next;
  m_Text.MoveTo(next);
  if (next == end)
  {
    stream.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  return true;
}

bool Serializer::ReadWord(std::string& word)
{
  if (!SkipSpaceBeforeValue())
    return false;
  const char* first = m_Text.Next();
  const char* end = m_Text.End();
  const char* last = first;
  while (last != end && !IsSpace(static_cast<unsigned char>(*last)))
    ++last;
  word.assign(first, last);
  m_Text.MoveTo(last);
  if (last == end)
    stream.setstate(std::ios::eofbit);
  return true;
}

void Serializer::SkipLine()
{
  if (stream.rdstate() != std::ios::goodbit)
  {
    stream.setstate(std::ios::failbit);
    return;
  }
  const char* next = m_Text.Next();
  const char* end = m_Text.End();
  const void* lineEnd = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
  if (lineEnd)
  {
    m_Text.MoveTo(static_cast<const char*>(lineEnd) + 1);
    return;
  }
  m_Text.MoveTo(end);
  stream.setstate(next == end ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
}

void Serializer::ReadBool(bool& value)
{
  if (!SkipSpaceBeforeValue())
    return;
  const char* next = m_Text.Next();
  const std::size_t left = static_cast<std::size_t>(m_Text.End() - next);
  for (const bool truth : {true, false})
  {
    const char* word = truth ? "true" : "false";
    const std::size_t size = truth ? 4 : 5;
    if (left >= size && std::memcmp(next, word, size) == 0)
    {
      value = truth;
      m_Text.MoveTo(next + size);
      if (left == size)
        stream.setstate(std::ios::eofbit);
      return;
    }
  }
  stream >> std::boolalpha >> value;
}

void Serializer::WriteDifference(const std::string& typeName, const void* object,
                                 const void* reference, const Meta::Data* type,
                                 const Meta::Data& root, bool forceA, bool forceB,
                                 const std::vector<std::string>* stated)
{
  void* self = Address(object);
  void* other = Address(reference);
  const Meta::Data* rootType = &root;
  const auto isStated = [stated](const std::string& name) {
    return stated && std::binary_search(stated->begin(), stated->end(), name);
  };

  // Entries whose Compare fails or that are stated, the object's own type
  // first, then its bases up to (not including) the root.
  std::vector<const Meta::Member*> members;
  std::vector<const Meta::Property*> properties;
  while (type)
  {
    for (const auto& entry : type->GetMembers())
      if (isStated(entry.second->GetName()) || !entry.second->Compare(self, other))
        members.push_back(entry.second.get());
    for (const auto& entry : type->GetProperties())
      if (isStated(entry.second->GetName()) || !entry.second->Compare(self, other))
        properties.push_back(entry.second.get());

    const Meta::Data* parent = type->GetParent();
    if (!parent)
    {
      EH_FATAL("The component " + typeName +
               " does not derive from the Component class.\nGo add 'DERIVE(Component)' to the "
               "Meta Registeration.");
      break;
    }
    if (parent == rootType)
      break;
    type = parent;
  }

  if (!forceA && !forceB && members.empty() && properties.empty())
    return;

  Indent();
  Put(typeName);
  Put(" \n", 2);
  Indent();
  Put("{\n", 2);
  ++depth;
  for (const Meta::Member* member : members)
    member->Serialize(self, *this);
  for (const Meta::Property* property : properties)
    property->Serialize(self, *this);
  --depth;
  Indent();
  Put("}\n", 2);
}

void Serializer::ReadObject(void* object, const Meta::Data& type)
{
  // The entries of this block are noted when ReadNotedObject asked for
  // them; the blocks read inside their values are not.
  const std::uint32_t noted = std::exchange(m_NotedBlock, TextPlaces::kNone);
  std::vector<std::string>* const entriesRead = std::exchange(m_EntriesRead, nullptr);
  ReadUntil('{');

  std::string token;
  const auto readToken = [this, &token]() {
    token.clear();
    return ReadWord(token);
  };

  if (!readToken())
    return;
  while (token.find('}') == std::string::npos)
  {
    if (stream.eof())
      return;
    if (token.find("//") != std::string::npos)
    {
      // A comment: the token and the rest of its line are dropped.
      SkipLine();
    }
    else
    {
      Meta::Member* member = type.GetMember(token);
      Meta::Property* property = member ? nullptr : type.GetProperty(token);
      if (noted != TextPlaces::kNone && (member || property))
        m_Places->AddEntry(noted, member ? &member->GetName() : &property->GetName(),
                           m_Text.Offset());
      if (entriesRead && (member || (property && property->HasSetter())))
        entriesRead->push_back(token);
      if (member)
        member->Deserialize(object, *this);
      else if (property && !property->HasSetter())
      {
        // A value the type only hands out: nothing can store it.
        ReportReadError("This property is readonly! \nProperty: " + token +
                        "\nClass: " + type.GetName() + "\nThe entry is passed over.");
        SkipValue();
      }
      else if (property)
        property->Deserialize(object, *this);
      else
      {
        if (!RemoveFileErrors())
        {
          ++m_ReadErrors;
          // The first unknown names of a type in a file are reported each
          // with its line; beyond them (a file of thousands) the reports are
          // one text, which the log counts instead of writing each.
          EH_ERROR(FaultReport(type.GetName() + " does not have a member named " + token,
                               "More names that " + type.GetName() + " does not have as members"));
        }
        SkipValue();
      }
      if ((member || property) && stream.fail())
      {
        ++m_ReadErrors;
        EH_ERROR(
          "Failed to read member.  Make sure to define all members for the member.\nMember:  " +
          token + PlaceText(Place()));
        return;
      }
    }
    if (!readToken())
      return;
  }

  // "}," leaves the "," for an enclosing list, "}}" the second "}" for an
  // enclosing block.
  if (!stream.eof() && !stream.fail() && token.size() > 1)
    PutBack(token.substr(1));
}

bool Serializer::ReadUntil(char ch)
{
  // Math::ReadUntil on the text directly.
  for (;;)
  {
    const int next = Get();
    if (next == Traits::eof())
      return false;
    if (next == static_cast<unsigned char>(ch))
      return true;
    if (next == '/' && Peek() == '/')
    {
      int skipped;
      while ((skipped = Get()) != Traits::eof() && skipped != '\n')
      {
      }
      if (skipped == Traits::eof())
        return false;
    }
  }
}

void Serializer::SkipValue()
{
  Traits::int_type next;
  do
    next = Get();
  while (next != Traits::eof() && IsBlank(next));
  if (next == Traits::eof())
    return;

  if (next == '{')
  {
    // The block is passed as its reader would take it: a brace inside a
    // quoted string or a "//" comment opens and closes nothing (as for
    // BraceScan), so that the block ends where the reading ends it.
    int open = 1;
    while (open > 0 && (next = Get()) != Traits::eof())
    {
      if (next == '{')
        ++open;
      else if (next == '}')
        --open;
      else if (next == '"')
        ReadStringBody(nullptr);
      else if (next == '/' && Peek() == '/')
        SkipLine();
    }
  }
  else if (next == '"')
    ReadStringBody(nullptr);
  else
  {
    while ((next = Get()) != Traits::eof() && !IsBlank(next))
    {
    }
  }
}

void Serializer::SkipBlockWithoutBrace(std::size_t nameOffset,
                                       const std::function<bool(const std::string&)>& startsNext)
{
  if (m_Mode != Mode::Read)
    return;
  // Word by word: names and the words of their values alike, blocks and
  // strings whole, so that a name of the next block is seen wherever it
  // stands (even after an entry without its value).
  std::string word;
  while (stream.rdstate() == std::ios::goodbit)
  {
    m_Text.MoveTo(PastBlanks());
    if (m_Text.Next() == m_Text.End())
    {
      stream.setstate(std::ios::eofbit);
      return;
    }
    const char next = *m_Text.Next();
    if (next == '}')
    {
      // On the name's line, or under the name: the block's own "}"; further
      // left, an enclosing block's.
      const std::size_t at = m_Text.Offset();
      const char* const name = m_Text.Text().data() + std::min(nameOffset, at);
      const bool onNameLine = std::memchr(name, '\n', at - std::min(nameOffset, at)) == nullptr;
      if (onNameLine || ColumnAt(at) >= ColumnAt(nameOffset))
        Get();
      return;
    }
    if (next == '{' || next == '"')
    {
      SkipValue();
      continue;
    }
    const char* const start = m_Text.Next();
    ReadWord(word);
    const std::size_t comment = word.find("//");
    if (startsNext(word.substr(0, comment)))
    {
      stream.clear();
      m_Text.MoveTo(start);
      return;
    }
    if (comment != std::string::npos)
      SkipLine();
    else if (word.find('}') != std::string::npos)
      return;
  }
}

bool Serializer::SeekText(const std::string& text)
{
  std::string word;
  while (ReadWord(word))
  {
    // A word that ends the file counts as not found.
    if (stream.eof())
      return false;
    const std::size_t found = word.find(text);
    if (found != std::string::npos)
    {
      PutBack(word.substr(found + text.size()));
      return true;
    }
  }
  return false;
}

void Serializer::ReadStringHelper(std::string& out)
{
  out.clear();
  Traits::int_type next;
  // The characters before the opening quote are dropped.  They are one
  // missing quote, reported at the first of them: a word written without
  // quotes is one mistake, not one per letter.
  bool reported = false;
  while ((next = Get()) != Traits::eof() && next != '"')
  {
    if (!IsBlank(next) && !reported)
    {
      reported = true;
      ++m_ReadErrors;
      EH_ERROR("Missed \" (quotation) at beginning of string." + PlaceText(Place()));
    }
  }
  if (next == Traits::eof())
    return;
  ReadStringBody(&out);
}

void Serializer::ReadStringBody(std::string* out)
{
  // Backslashes are held back until the character after them shows what
  // they stand for.  Before a quote: an odd run stands for half the run and
  // the quote itself, an even run for half the run and the closing quote.
  // Before an "n": an odd run stands for half the run and a line break, an
  // even run for half the run and the letter.  Before any other character the
  // run is taken as it stands, so that paths written with single backslashes
  // keep reading as they are.
  std::size_t backslashes = 0;
  const auto flushBackslashes = [&out, &backslashes](std::size_t count) {
    if (out)
      out->append(count, '\\');
    backslashes = 0;
  };
  const auto append = [&out](char c) {
    if (out)
      out->push_back(c);
  };

  for (;;)
  {
    const Traits::int_type next = Get();
    if (next == Traits::eof())
    {
      flushBackslashes(backslashes);
      return;
    }
    const char c = Traits::to_char_type(next);
    if (c == '\\')
    {
      ++backslashes;
      continue;
    }
    if (c == '"' || c == 'n')
    {
      const bool escaped = backslashes % 2 == 1;
      flushBackslashes(backslashes / 2);
      if (c == '"' && !escaped)
        return;
      append(c == 'n' && escaped ? '\n' : c);
      continue;
    }
    flushBackslashes(backslashes);
    // A CR LF line end inside a string reads as a plain line end.
    if (c == '\r' && Peek() == '\n')
      continue;
    append(c);
  }
}

void Serializer::WriteString(const std::string& value)
{
  Put('"');
  // Runs of characters written as they are go out whole.
  std::size_t plain = 0;
  std::size_t backslashes = 0;
  const auto putBackslashes = [this](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      Put('\\');
  };
  for (std::size_t i = 0; i < value.size(); ++i)
  {
    const char c = value[i];
    if (c == '\\')
    {
      if (backslashes == 0)
        Put(value.data() + plain, i - plain);
      ++backslashes;
      continue;
    }
    if (c != '"' && c != '\n' && c != 'n' && backslashes == 0)
      continue;
    if (backslashes == 0)
      Put(value.data() + plain, i - plain);
    if (c == '"' || c == '\n')
    {
      // The run before an escaped character is doubled, then the escape.
      putBackslashes(2 * backslashes + 1);
      Put(c == '\n' ? 'n' : '"');
    }
    else if (c == 'n')
    {
      // A backslash and "n" that are the string's own: the run doubled.
      putBackslashes(2 * backslashes);
      Put(c);
    }
    else
    {
      putBackslashes(backslashes);
      Put(c);
    }
    backslashes = 0;
    plain = i + 1;
  }
  if (backslashes == 0)
    Put(value.data() + plain, value.size() - plain);
  // A run that ends the string stands before the closing quote: doubled.
  putBackslashes(2 * backslashes);
  Put('"');
}

void Serializer::WriteNestedObject(const void* object, const Meta::Data& type)
{
  Put('\n');
  Indent();
  Put("{\n", 2);
  ++depth;
  Meta::Data::SerializeMembers(type, *this, const_cast<void*>(object));
  --depth;
  Indent();
  Put('}');
}

void Serializer::PutBack(const std::string& characters)
{
  for (auto c = characters.rbegin(); c != characters.rend(); ++c)
    stream.putback(*c);
}
}
