#pragma once
#include "core/FilePlace.h"
#include "core/MadeText.h"
#include "core/ReadFailure.h"
#include "core/TextPlaces.h"
#include "reflection/FaultTally.h"
#include "reflection/TextBuffer.h"
#include "reflection/TypeOf.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace Util
{
class AtomicFileWriter;

// T, in a parameter from which template arguments are never deduced.
template <class T>
struct NamedTypeOf
{
  using Type = T;
};
template <class T>
using NamedType = typename NamedTypeOf<T>::Type;

// The reader and writer of the engine's text object format: archetypes, rooms,
// biomes, settings, random presets, particle systems and the variable blocks
// of script components.  A serializer is one stream in one direction, the
// indentation depth of the output and the file's name for reports.
//
// Written form: every entry is one line, "  " per depth level, the entry's
// name, one blank and the value; objects and containers are blocks of lines
// between a "{" line and a "}" line.  Readers look every name up in the
// object's type record and let that entry read its own value.
//
// Files are read whole into memory with CR LF line ends turned into LF, and
// every reader also takes a CR as white space.  Files are written into memory
// and stored, when the serializer closes, through a temporary file that
// replaces the target only when everything was written, so a failed write
// never leaves half a file behind.
//
// The readers and writers of values work on the text directly (Get, Peek,
// ReadWord, ReadNumber, Put, PutNumber): each does what the same operation of
// the stream would do, state flags included, without the stream's per-call
// costs; `stream` stays usable in between, on the same text and position.
class Serializer
{
public:
  Serializer();
  // Closes the stream; a file opened for writing is written out.
  ~Serializer();
  Serializer(const Serializer&) = delete;
  Serializer& operator=(const Serializer&) = delete;

  // Open operations: depth back to 0, the name stored, the stream's state
  // cleared when the file is open and failed when not.  A file that cannot be
  // opened is no error by itself: every read of the failed stream yields
  // nothing; `failure`, when given, says why it could not be read.
  bool OpenRead(const std::string& path, ReadFailure* failure = nullptr);
  // A new (or emptied) file; it replaces the target when the serializer
  // closes.  A file that cannot be written (here or when the serializer
  // closes) is an ERROR naming it and the reason.
  bool OpenWrite(const std::string& path);
  // The file's present text followed by what is written.
  bool OpenAppend(const std::string& path);
  bool OpenForRead(const std::string& path) { return OpenRead(path); }
  bool OpenForWrite(const std::string& path) { return OpenWrite(path); }
  // In-memory forms: reading a text (its CR LF line ends kept, which the
  // readers take as white space), or writing into memory (see GetText).
  bool OpenReadText(const std::string& text, const std::string& name = std::string());
  void OpenWriteText(const std::string& name = std::string());
  // What was written since OpenWriteText.
  std::string GetText() const;

  // Ends the direction: a file opened for writing replaces its target now.
  // False when a written file could not be stored (the target is unchanged).
  // A text that holds a zero byte is never stored: the data files are text,
  // and their readers take a file with a zero byte for a binary one (a room
  // file) or lose what follows it.  Close then reports an ERROR naming the
  // file and the entry that holds the byte (the blocks around it by name,
  // and its line), leaves the file as it was and returns false.
  bool Close();
  // After OpenWrite, by a writer that met something its file's reader would
  // not read back as written: the text is not stored, and Close reports an
  // ERROR naming the file and `reason` (what would not read back), leaves
  // the file as it was and returns false.  The first reason given counts.
  void RefuseText(const std::string& reason);
  // Whether the text written so far may be stored in the file named at the
  // open: false, with Close's ERROR, for a text refused as above.  For a
  // writer that writes into memory (OpenWriteText, with the file's name)
  // and hands the text to the file's replacement itself.
  bool Storable();
  // The text written so far, as the maker of a data file's text gives it to
  // the file's change (Util::FileChange): the text, or, for a text refused
  // as above, why it is not stored (Storable's sentence, not reported here:
  // the change's caller reports it).
  Util::MadeText Made();
  bool IsOpen() const { return m_Mode != Mode::Closed; }
  // Why the file being written could not be written (OpenWrite or Close
  // failed); empty otherwise.
  const std::error_code& WriteError() const { return m_WriteError; }

  // Writes "  " once per depth level.
  void Indent();

  // Writes one object as a block of the entries (data members, then
  // properties, of its own type and its bases up to the class it is passed
  // as, not included) that differ from the reference object, or whose names
  // `stated` holds (sorted; the entries an object states itself, written
  // whatever their values): a component, passed as a Component, writes the
  // entries of its classes below Component.  With no such entry and no force
  // flag it writes nothing at all.  The class is always named
  // (Write<Component>(...)): deduced from a derived object it would be the
  // object's own class, and the walk up from it would never meet it.
  template <class Root>
  void Write(const std::string& typeName, const NamedType<Root>& object,
             const NamedType<Root>& reference, bool forceA, bool forceB,
             const std::vector<std::string>* stated = nullptr)
  {
    WriteDifference(typeName, &object, &reference, object.GetType(), Meta::TypeOf<Root>(), forceA,
                    forceB, stated);
  }
  // The same for an object of the type whose classes up to `root` are written.
  void WriteDifference(const std::string& typeName, const void* object, const void* reference,
                       const Meta::Data* type, const Meta::Data& root, bool forceA, bool forceB,
                       const std::vector<std::string>* stated = nullptr);

  // Reads one block ("{", name and value lines, "}") into an object of the
  // type: each name is looked up among the members and then the properties
  // of the type and its bases, and that entry reads its value.  Unknown names
  // are reported as errors naming the file and line (silently skipped under
  // the remove-file-errors flag); a value that cannot be read ends the object
  // with such a report.  Every report counts in ReadErrors.
  void ReadObject(void* object, const Meta::Data& type);
  template <class T>
  void ReadObject(T& object);
  // Reads one block into the object as ReadObject does, and notes where it
  // stands, for the reports made about its data after the read (a name in a
  // component that names nothing): the line of the next character (that of
  // the name before the block), the line of each entry of the type's
  // records that it holds (not those of the blocks inside their values),
  // and `before`, the place of what it does not hold.  The places noted in
  // one opened text share one record of them (Util::TextPlaces), whose
  // lines are counted in one pass when the serializer closes (or, on this
  // thread, when one of them is asked before).  Places are noted only while
  // a text is read.
  // `entries`, when given, receives the name of each entry of the type's
  // records that the block held, in the order read.
  BlockPlace ReadNotedObject(void* object, const Meta::Data& type,
                             const BlockPlace& before = BlockPlace(),
                             std::vector<std::string>* entries = nullptr);
  // Notes the place of the next character (an object named there) in the
  // same record, without entries.
  BlockPlace NotePlace();
  // Notes the text as a whole (the object an archetype file is): its file
  // without a line.
  BlockPlace NoteTextPlace();
  // Whether reads note places (on by default, and kept from one opened text
  // to the next).  Off, ReadNotedObject reads as ReadObject does, and every
  // place noted is that of data that no text gave: what a read costs
  // without them, for comparison.
  void NotePlaces(bool note) { m_NotesPlaces = note; }
  // Consumes characters up to and including `ch`; "//" starts a comment that
  // runs to the end of its line.  False when the stream ends first.
  bool ReadUntil(char ch);
  // Consumes one value of any written form: a braced block, a quoted string
  // or a word.  Inside a block, quoted strings (with their escapes) and "//"
  // comments are passed whole, as the readers pass them: a brace in one
  // neither opens nor closes a block.
  void SkipValue();
  // Passes over the entries of a block whose "{" is missing, after its name
  // (read last, at offset `nameOffset`): each entry with its value, up to
  // the "}" that closes them, or up to a word for which `startsNext` is true
  // (the name of the next block, left to be read), or the end of the text.
  // The "}" closes them when it stands on the name's line, or on a later
  // line at the name's column or further right; a "}" further left closes
  // an enclosing block and is left to be read.
  void SkipBlockWithoutBrace(std::size_t nameOffset,
                             const std::function<bool(const std::string&)>& startsNext);
  // Reads words until one holds `text`; the characters after it are left to
  // be read next.  False when the stream ends (or fails) first.
  bool SeekText(const std::string& text);
  // Reads one quoted string into `out` (white space before it skipped; other
  // characters before the quote are reported and dropped).  Inside it, a
  // backslash escapes the backslash, a quote or the letter "n" after it:
  // \\ stands for a backslash, \" for a quote and \n for a line break; a
  // backslash before any other character is the backslash itself (so
  // "Models\Tree.bin" reads as written).  A CR before a line break is dropped.
  void ReadStringHelper(std::string& out);
  // Writes a string between double quotes in the form ReadStringHelper reads
  // back exactly: a quote as \", a line break as \n, and a run of
  // backslashes doubled where it stands before a quote, an "n", a line break
  // or the closing quote.  Every other character is written as it is.
  void WriteString(const std::string& value);

  // One entry line for a value of any reflected kind: indentation, name, one
  // blank, the value's text form, line end.  Block values (objects and
  // containers) start their own lines after the name.
  template <class T>
  void WriteVariable(const std::string& name, const T& value);
  template <class T>
  void WriteMember(const std::string& name, const T& value)
  {
    WriteVariable(name, value);
  }
  // A reflected object as a nested block: a line end, "{" at the current
  // indentation, every serialized entry of the object's own type record one
  // level deeper, and "}" (without line end; the caller ends the line).
  void WriteNestedObject(const void* object, const Meta::Data& type);
  template <class T>
  void WriteNestedObject(const T& object);

  // True when no read failed and nothing but white space (and comments) is
  // left to read: the text was read to its end.  Consumes that white space.
  bool ReadToEnd();
  // The line (from 1) of the next character to read, for reports; 0 when the
  // serializer is not reading.
  std::size_t ReadLineNumber();
  // The offset of the next character to read in the text (0 when not
  // reading): with `stream >> word`, the word began at ReadOffset() minus
  // its size.
  std::size_t ReadOffset() const { return m_Mode == Mode::Read ? m_Text.Offset() : 0; }
  // The characters of the text being read from one offset up to another
  // (offsets as ReadOffset gives them); empty when not reading.
  std::string TextBetween(std::size_t from, std::size_t to) const;
  // The next character past white space and "//" comments, without reading
  // anything; eof when only those are left, or when not reading (a text cut
  // right after a name, whose value never came, ends there).
  int NextPastBlanks() const;
  // Passes over white space and "//" comments, then gives the text not yet
  // read, from its next character (empty at its end or when not reading),
  // for a reader that takes a word of its own form (Pass moves on past it).
  std::string_view UnreadPastBlanks();
  // Passes over the next `count` characters of the text being read.
  void Pass(std::size_t count);
  // The file being read at the line of the next character to read, as a
  // place to keep beyond the read: every place taken from one opened file
  // shares its name.
  FilePlace Place() { return PlaceAt(ReadLineNumber()); }
  // The file being read at the line (0: the file as a whole).
  FilePlace PlaceAt(std::size_t line);
  // The reports the readers made since the serializer was opened: unknown
  // names, values that could not be read, strings without their quote,
  // enumeration values that name no value.
  unsigned ReadErrors() const { return m_ReadErrors; }
  // Reports an error in the text being read (an ERROR of the message, the
  // file's name and the line of the next character to read) and counts it
  // in ReadErrors.
  void ReportReadError(const std::string& message);
  // The same for a value that names nothing (a misspelt enumeration value):
  // its entry keeps the value it had, and the rest of the text reads as if
  // the entry were not there.  Counted in ReadErrors and in ValueErrors.
  void ReportValueError(const std::string& message);
  // The reports of ReportValueError since the serializer was opened.
  unsigned ValueErrors() const { return m_ValueErrors; }
  // The line of the "{" of the outermost block that the text being read
  // never closes (see BraceScan); 0 when every block closes or the
  // serializer is not reading.  A file cut short inside a block reads
  // without any failure up to its end; this tells it from a whole one.
  std::size_t UnclosedBlockLine() const;
  // The report of a fault that may repeat block after block in one text
  // (thousands of unknown components), which counts it (FaultTally): for
  // the first FaultTally::kNamed of its kind `text` with the file and the
  // line being read; after them one text for all the rest, `more` (which
  // names the kind), the line of the first and the file, which the log
  // counts instead of writing each.  The caller reports it at its own site.
  std::string FaultReport(const std::string& text, const std::string& more);
  // Counts in ReadErrors a fault in the text that its reader reported itself.
  void CountReadError() { ++m_ReadErrors; }

  // True for the characters the readers take as white space between values.
  static bool IsBlank(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
  // The white space of the stream's word and number readers (the classic
  // locale's): blank, tab, line feed, vertical tab, form feed, CR.
  static bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  // Where the white space (IsSpace) and "//" comments that begin at `at`
  // end, `end` at the latest: what the readers pass over before a value
  // (NextPastBlanks), for a scan of a text that reads no value.
  static const char* PastBlanks(const char* at, const char* end);

  // ---- the text, directly ----------------------------------------------------
  using CharTraits = std::istream::traits_type;
  // stream.get(): the next character, or eof (eof and fail set at the end).
  int Get()
  {
    if (stream.rdstate() != std::ios::goodbit)
    {
      stream.setstate(std::ios::failbit);
      return CharTraits::eof();
    }
    const char* next = m_Text.Next();
    if (next == m_Text.End())
    {
      stream.setstate(std::ios::eofbit | std::ios::failbit);
      return CharTraits::eof();
    }
    m_Text.MoveTo(next + 1);
    return static_cast<unsigned char>(*next);
  }
  // stream.peek(): the next character without taking it (eof set at the end).
  int Peek()
  {
    if (stream.rdstate() != std::ios::goodbit)
    {
      stream.setstate(std::ios::failbit);
      return CharTraits::eof();
    }
    const char* next = m_Text.Next();
    if (next == m_Text.End())
    {
      stream.setstate(std::ios::eofbit);
      return CharTraits::eof();
    }
    return static_cast<unsigned char>(*next);
  }
  // stream >> word: white space skipped, then the characters up to the next
  // white space.  False (the stream failed) when there was no word.
  bool ReadWord(std::string& word);
  // std::getline(stream, rest) with the rest dropped: everything up to and
  // including the next line feed.
  void SkipLine();
  // stream >> value for a number; common forms are read here, anything
  // else by the stream itself, so that results and flags are the stream's.
  template <class T>
  void ReadNumber(T& value);
  // stream >> value for a truth value in words ("true", "false").
  void ReadBool(bool& value);

  // Appends to the output (nothing once the stream failed).
  void Put(char c)
  {
    if (stream.rdstate() == std::ios::goodbit)
      m_Text.Text().push_back(c);
  }
  void Put(const char* text, std::size_t size)
  {
    if (stream.rdstate() == std::ios::goodbit)
      m_Text.Text().append(text, size);
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  // stream << value for integers; floating-point numbers as the shortest
  // text that reads back to the same value (Math::WriteNumber).
  template <class T>
  void PutNumber(T value);

  // The current indentation level of the output.
  unsigned depth = 0;
  // The stream of the open direction; value readers and writers use it directly.
  std::iostream stream;
  // The name given to the open operation, shown in reports.
  std::string fileName;

private:
  enum class Mode
  {
    Closed,
    Read,
    WriteFile,
    WriteText,
  };

  void Reset(const std::string& name, Mode mode);
  // Skips white space before a word or number as the stream's extraction
  // does; false (with the stream's flags set) when nothing is left.
  bool SkipSpaceBeforeValue();
  // Reads a string's characters after its opening quote up to the closing
  // one; `out` may be null (skipping).
  void ReadStringBody(std::string* out);
  // Returns the characters to the stream so that they are read next, in order.
  void PutBack(const std::string& characters);
  // The file's name as the places taken from this text share it; null for a
  // text without a name.
  const std::shared_ptr<const std::string>& SharedFileName();
  // Where the white space and "//" comments before the next character end.
  const char* PastBlanks() const;
  // How many characters stand before the offset on its line.
  std::size_t ColumnAt(std::size_t offset) const;
  // A block noted at the offset in the record of this text's places.
  BlockPlace NoteBlock(std::size_t offset, const BlockPlace& before);

  TextBuffer m_Text;
  std::unique_ptr<AtomicFileWriter> m_Writer;
  Mode m_Mode = Mode::Closed;
  unsigned m_ReadErrors = 0;
  unsigned m_ValueErrors = 0;
  // The faults of the text reported through FaultReport, by kind.
  FaultTally m_Faults;
  // ReadLineNumber's count so far: the line ends before this offset.
  std::size_t m_CountedUpTo = 0;
  std::size_t m_LineEndsCounted = 0;
  std::error_code m_WriteError;
  // The name of the file being read as places share it; made on the first
  // place asked for.
  std::shared_ptr<const std::string> m_PlaceName;
  // The places noted in the text being read (ReadNotedObject), and the
  // block whose entries the next ReadObject notes (its index there).
  std::shared_ptr<TextPlaces> m_Places;
  std::uint32_t m_NotedBlock = TextPlaces::kNone;
  // Where the next ReadObject puts the names of the entries it reads (set
  // by ReadNotedObject for its block alone).
  std::vector<std::string>* m_EntriesRead = nullptr;
  bool m_NotesPlaces = true;
  // Why the text written is not stored (RefuseText); empty when it is.
  std::string m_Refusal;
};
}

namespace Util
{
template <class T>
void Serializer::ReadNumber(T& value)
{
  if (!SkipSpaceBeforeValue())
    return;
  const char* first = m_Text.Next();
  const char* last = m_Text.End();
  // The forms read here: an optional minus and digits (with a point and an
  // exponent for floating point), not followed by anything the stream would
  // still take as part of the number; everything else goes to the stream.
  const char* digits = first + (*first == '-' ? 1 : 0);
  if (digits != last &&
      ((*digits >= '0' && *digits <= '9') || (std::is_floating_point_v<T> && *digits == '.')))
  {
    T read{};
    std::from_chars_result parsed{};
    if constexpr (std::is_floating_point_v<T>)
      parsed = std::from_chars(first, last, read, std::chars_format::general);
    else
      parsed = std::from_chars(first, last, read, 10);
    const bool continues = parsed.ptr != last &&
                           std::strchr("0123456789.eE+-xXpP", *parsed.ptr) != nullptr &&
                           *parsed.ptr != '\0';
    if (parsed.ec == std::errc() && !continues)
    {
      value = read;
      m_Text.MoveTo(parsed.ptr);
      if (parsed.ptr == last)
        stream.setstate(std::ios::eofbit);
      return;
    }
  }
  stream >> value;
}

template <class T>
void Serializer::PutNumber(T value)
{
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_integral_v<T>)
  {
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    if (written.ec == std::errc())
    {
      Put(text, static_cast<std::size_t>(written.ptr - text));
      return;
    }
  }
  stream << value;
}
}

// The value forms and the templated members above.
#include "reflection/ValueText.h"
