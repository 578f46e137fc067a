#pragma once
// The text forms of values in the text object format, one per kind of value,
// shared by the member and property records, the script value handlers and
// the container helpers.  For a value of type T, Util::ValueText<T> gives:
//   Write(serializer, value)       the bare value, as it follows an entry's name
//   Read(serializer, value)        reads that form back into value (containers
//                                  append to what the value holds)
//   WriteEntry(serializer, name, value)   the whole entry line
//   Equal(a, b)                    the comparison the difference writer uses
//
//   integers                     the stream's own output
//   floating-point numbers       the shortest text that reads back to the same value
//   bool                         "true" or "false"
//   char, unsigned char          the character itself; blanks, braces, ",",
//                                quotes, backslashes and non-ASCII as \xHH
//   std::string                  between double quotes (see Serializer::WriteString)
//   enumerations                 the scoped value name, "Type::Value"
//   math values                  { 1 2 3 }, colours in 0..255, rotations in degrees
//   reflected objects            a nested block of their entries
//   vector, list, deque          a block, one element per line, "," between
//   pair                         { first second } on the entry's line
//   map and set kinds            a block; map elements as { key value }
//   random settings              a block of their own: mode, range, group
//                                (a struct of an int `mode`, an X `range`
//                                and a vector of X `group`: random presets)
#include "core/GameLog.h"
#include "math/MathText.h"
#include "reflection/EnumMeta.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Util
{
// ---- kinds of values --------------------------------------------------------

enum class ValueKind
{
  Number,
  Bool,
  Character,
  String,
  Enum,
  Math,
  Sequence,
  Pair,
  Map,
  Set,
  Triple,
  Object,
};

namespace ValueTraits
{
template <class T>
struct IsSequence : std::false_type
{
};
template <class E, class A>
struct IsSequence<std::vector<E, A>> : std::true_type
{
};
template <class E, class A>
struct IsSequence<std::list<E, A>> : std::true_type
{
};
template <class E, class A>
struct IsSequence<std::deque<E, A>> : std::true_type
{
};

template <class T>
struct IsPair : std::false_type
{
};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type
{
};

template <class T>
struct IsMap : std::false_type
{
};
template <class K, class V, class... R>
struct IsMap<std::map<K, V, R...>> : std::true_type
{
};
template <class K, class V, class... R>
struct IsMap<std::multimap<K, V, R...>> : std::true_type
{
};
template <class K, class V, class... R>
struct IsMap<std::unordered_map<K, V, R...>> : std::true_type
{
};
template <class K, class V, class... R>
struct IsMap<std::unordered_multimap<K, V, R...>> : std::true_type
{
};

template <class T>
struct IsSet : std::false_type
{
};
template <class E, class... R>
struct IsSet<std::set<E, R...>> : std::true_type
{
};
template <class E, class... R>
struct IsSet<std::multiset<E, R...>> : std::true_type
{
};
template <class E, class... R>
struct IsSet<std::unordered_set<E, R...>> : std::true_type
{
};
template <class E, class... R>
struct IsSet<std::unordered_multiset<E, R...>> : std::true_type
{
};

// The random presets' settings: a struct of an int `mode`, a value `range`
// and a vector `group` of values of range's type.
template <class T, class = void>
struct IsTriple : std::false_type
{
};
template <class T>
struct IsTriple<T, std::void_t<decltype(T::mode), decltype(T::range), decltype(T::group)>>
  : std::bool_constant<std::is_same_v<decltype(T::mode), int> &&
                       std::is_same_v<decltype(T::group), std::vector<decltype(T::range)>>>
{
};

template <class T>
struct IsMath
  : std::bool_constant<std::is_same_v<T, Math::Vector2D> || std::is_same_v<T, Math::Vector3D> ||
                       std::is_same_v<T, Math::Vector4D> || std::is_same_v<T, Math::Point2D> ||
                       std::is_same_v<T, Math::Point3D> || std::is_same_v<T, Math::Point4D> ||
                       std::is_same_v<T, Math::Color> || std::is_same_v<T, Math::Quaternion>>
{
};

// Objects that name their own type record (components, events and the
// other reflected families) through a virtual type getter.
template <class T, class = void>
struct HasTypeGetter : std::false_type
{
};
template <class T>
struct HasTypeGetter<T, std::enable_if_t<std::is_convertible_v<
                          decltype(std::declval<const T&>().GetType()), const Meta::Data*>>>
  : std::true_type
{
};

template <class T, class = void>
struct HasEquality : std::false_type
{
};
template <class T>
struct HasEquality<T, std::enable_if_t<std::is_convertible_v<
                        decltype(std::declval<const T&>() == std::declval<const T&>()), bool>>>
  : std::true_type
{
};

template <class T, class = void>
struct HasCompare : std::false_type
{
};
template <class T>
struct HasCompare<T, std::enable_if_t<std::is_convertible_v<
                       decltype(std::declval<const T&>().Compare(std::declval<const T&>())), bool>>>
  : std::true_type
{
};
}

template <class T>
constexpr ValueKind KindOf()
{
  using namespace ValueTraits;
  if constexpr (std::is_same_v<T, std::string>)
    return ValueKind::String;
  else if constexpr (std::is_same_v<T, bool>)
    return ValueKind::Bool;
  else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                     std::is_same_v<T, unsigned char>)
    return ValueKind::Character;
  else if constexpr (std::is_arithmetic_v<T>)
    return ValueKind::Number;
  else if constexpr (std::is_enum_v<T>)
    return ValueKind::Enum;
  else if constexpr (IsMath<T>::value)
    return ValueKind::Math;
  else if constexpr (IsSequence<T>::value)
    return ValueKind::Sequence;
  else if constexpr (IsPair<T>::value)
    return ValueKind::Pair;
  else if constexpr (IsMap<T>::value)
    return ValueKind::Map;
  else if constexpr (IsSet<T>::value)
    return ValueKind::Set;
  else if constexpr (IsTriple<T>::value)
    return ValueKind::Triple;
  else
    return ValueKind::Object;
}

// Whether the reader of an entry's value starts from the entry's present
// value rather than from the type's default: for enumerations, whose reader
// leaves the value as it was when the word names none of its values, so
// that the entry keeps its value.  (Containers append to what they hold and
// start empty.)
template <class T>
constexpr bool ReadsOverPresentValue()
{
  return KindOf<T>() == ValueKind::Enum;
}

// The type record of a reflected object: the one its type getter names, else
// the record of its static type.
template <class T>
const Meta::Data& RecordOf(const T& object)
{
  if constexpr (ValueTraits::HasTypeGetter<T>::value)
  {
    if (const Meta::Data* type = object.GetType())
      return *type;
  }
  return Meta::TypeOf<T>();
}

template <class T, ValueKind Kind = KindOf<T>()>
struct ValueText;

template <class Container>
void WriteContainerHelper(Serializer& serializer, const Container& container);
template <class Sequence>
void ReadStreamContainerHelper(Serializer& serializer, Sequence& sequence);
template <class Tree>
void ReadTreeHelper(Serializer& serializer, Tree& tree);

// The entry line shared by every kind: indentation, name, one blank, value,
// line end.
template <class T>
struct EntryLine
{
  static void WriteEntry(Serializer& serializer, const std::string& name, const T& value)
  {
    serializer.Indent();
    serializer.Put(name);
    serializer.Put(' ');
    ValueText<T>::Write(serializer, value);
    serializer.Put('\n');
  }
};

// ---- scalar kinds -----------------------------------------------------------

template <class T>
struct ValueText<T, ValueKind::Number> : EntryLine<T>
{
  static void Write(Serializer& serializer, const T& value) { serializer.PutNumber(value); }
  static void Read(Serializer& serializer, T& value) { serializer.ReadNumber(value); }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <>
struct ValueText<bool, ValueKind::Bool> : EntryLine<bool>
{
  static void Write(Serializer& serializer, bool value)
  {
    serializer.Put(value ? "true" : "false");
  }
  static void Read(Serializer& serializer, bool& value) { serializer.ReadBool(value); }
  static bool Equal(bool a, bool b) { return a == b; }
};

// Characters that a bare character value cannot carry: white space and
// control characters (the reader skips white space), the separators and
// braces of blocks, the quote that starts a skipped string, the backslash of
// the escape itself and bytes beyond ASCII.  They are written as "\x" and two
// hex digits; every other character is written bare, as it always was.
inline bool NeedsCharacterEscape(unsigned char c)
{
  return c <= ' ' || c >= 0x7F || c == '\\' || c == '"' || c == ',' || c == '{' || c == '}';
}

inline int HexDigitValue(int c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

template <class T>
struct ValueText<T, ValueKind::Character> : EntryLine<T>
{
  static void Write(Serializer& serializer, const T& value)
  {
    const auto c = static_cast<unsigned char>(value);
    if (!NeedsCharacterEscape(c))
    {
      serializer.Put(static_cast<char>(c));
      return;
    }
    static const char digits[] = "0123456789ABCDEF";
    const char escaped[] = {'\\', 'x', digits[c >> 4], digits[c & 0xF]};
    serializer.Put(escaped, sizeof escaped);
  }
  // The next character that is not white space; "\x" and two hex digits
  // stand for the character of that code.  A backslash not followed by them
  // is the backslash itself (as files written before the escape hold it).
  static void Read(Serializer& serializer, T& value)
  {
    char read = 0;
    if (!(serializer.stream >> read))
      return;
    if (read == '\\' && serializer.stream.peek() == 'x')
    {
      serializer.stream.get();
      const int high = HexDigitValue(serializer.stream.peek());
      if (high >= 0)
      {
        serializer.stream.get();
        const int low = HexDigitValue(serializer.stream.peek());
        if (low >= 0)
        {
          serializer.stream.get();
          value = static_cast<T>(static_cast<unsigned char>(high * 16 + low));
          return;
        }
        serializer.stream.unget();
      }
      serializer.stream.unget();
    }
    value = static_cast<T>(read);
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <>
struct ValueText<std::string, ValueKind::String> : EntryLine<std::string>
{
  static void Write(Serializer& serializer, const std::string& value)
  {
    serializer.WriteString(value);
  }
  static void Read(Serializer& serializer, std::string& value)
  {
    serializer.ReadStringHelper(value);
  }
  static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

template <class T>
struct ValueText<T, ValueKind::Enum> : EntryLine<T>
{
  static const std::string& EnumName() { return Meta::TypeOf<T>().GetName(); }
  // A value that has no name (reported) is written as its number, so that
  // the entry keeps its line; reading it back reports it and keeps the
  // entry's value.
  static void Write(Serializer& serializer, const T& value)
  {
    const std::string name = Meta::EnumMeta::GetEnumName(EnumName(), static_cast<int>(value));
    serializer.Put(name.empty() ? std::to_string(static_cast<int>(value)) : name);
  }
  // One word; a "," or "}" in it belongs to the enclosing container and goes
  // back to the stream with everything after it.  A word that names no value
  // of the enumeration (a misspelt value) is reported with the file and line
  // and leaves the value as it was; the reading goes on after it.
  static void Read(Serializer& serializer, T& value)
  {
    std::string word;
    if (!serializer.ReadWord(word))
      return;
    const std::size_t end = word.find_first_of(",}", 1);
    if (end != std::string::npos)
    {
      for (std::size_t i = word.size(); i > end; --i)
        serializer.stream.putback(word[i - 1]);
      word.erase(end);
    }
    if (const std::optional<int> found = Meta::EnumMeta::FindEnum(EnumName(), word))
      value = static_cast<T>(*found);
    else
      serializer.ReportValueError(Meta::EnumMeta::NotFoundText(EnumName(), word) +
                                  "\nThe entry keeps its value.");
  }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T>
struct ValueText<T, ValueKind::Math> : EntryLine<T>
{
  static void Write(Serializer& serializer, const T& value)
  {
    Math::Write(serializer.stream, value);
  }
  // A failed read leaves the value as it was and the stream failed: the
  // numbers between "{" and "}" as Math::Read reads them.
  static void Read(Serializer& serializer, T& value)
  {
    constexpr int count = Math::TextComponentCount<T>();
    float components[count] = {};
    if (!serializer.ReadUntil('{'))
      return;
    for (float& component : components)
      serializer.ReadNumber(component);
    if (!serializer.stream || !serializer.ReadUntil('}'))
      return;
    Math::FromTextComponents(components, value);
  }
  // The first component within 0.0001, the others exactly.
  static bool Equal(const T& a, const T& b) { return a == b; }
};

// ---- reflected objects ------------------------------------------------------

template <class T>
struct ValueText<T, ValueKind::Object> : EntryLine<T>
{
  static void Write(Serializer& serializer, const T& value)
  {
    serializer.WriteNestedObject(static_cast<const void*>(&value), RecordOf(value));
  }
  static void Read(Serializer& serializer, T& value)
  {
    serializer.ReadObject(static_cast<void*>(&value), RecordOf(value));
  }
  // The object's own comparison; objects without one count as equal.
  static bool Equal(const T& a, const T& b)
  {
    if constexpr (ValueTraits::HasEquality<T>::value)
      return a == b;
    else if constexpr (ValueTraits::HasCompare<T>::value)
      return a.Compare(b);
    else
      return true;
  }
};

// ---- containers -------------------------------------------------------------

template <class T>
struct ValueText<T, ValueKind::Sequence> : EntryLine<T>
{
  using Element = typename T::value_type;
  static void Write(Serializer& serializer, const T& value)
  {
    WriteContainerHelper(serializer, value);
  }
  static void Read(Serializer& serializer, T& value)
  {
    ReadStreamContainerHelper(serializer, value);
  }
  static bool Equal(const T& a, const T& b)
  {
    if (a.size() != b.size())
      return false;
    auto other = b.begin();
    for (const Element& element : a)
    {
      if (!ValueText<Element>::Equal(element, *other))
        return false;
      ++other;
    }
    return true;
  }
};

// "{ first second }" on one line; map elements use the same form.
template <class A, class B>
void WritePairInline(Serializer& serializer, const A& first, const B& second)
{
  serializer.Put("{ ", 2);
  ValueText<std::remove_const_t<A>>::Write(serializer, first);
  serializer.Put(' ');
  ValueText<B>::Write(serializer, second);
  serializer.Put(" }", 2);
}

template <class A, class B>
bool ReadPairInline(Serializer& serializer, A& first, B& second)
{
  if (!serializer.ReadUntil('{'))
    return false;
  ValueText<A>::Read(serializer, first);
  if (!serializer.stream)
    return false;
  ValueText<B>::Read(serializer, second);
  if (!serializer.stream)
    return false;
  return serializer.ReadUntil('}');
}

template <class T>
struct ValueText<T, ValueKind::Pair> : EntryLine<T>
{
  using First = typename T::first_type;
  using Second = typename T::second_type;
  static void Write(Serializer& serializer, const T& value)
  {
    WritePairInline(serializer, value.first, value.second);
  }
  static void Read(Serializer& serializer, T& value)
  {
    ReadPairInline(serializer, value.first, value.second);
  }
  static bool Equal(const T& a, const T& b)
  {
    return ValueText<First>::Equal(a.first, b.first) &&
           ValueText<Second>::Equal(a.second, b.second);
  }
};

// Map and set kinds: ordered ones element by element in order, unordered
// ones as the same elements in any order, repeats counted.
template <class T>
struct TreeText : EntryLine<T>
{
  static void Write(Serializer& serializer, const T& value)
  {
    WriteContainerHelper(serializer, value);
  }
  static void Read(Serializer& serializer, T& value) { ReadTreeHelper(serializer, value); }
  static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T>
struct ValueText<T, ValueKind::Map> : TreeText<T>
{
};

template <class T>
struct ValueText<T, ValueKind::Set> : TreeText<T>
{
};

// The random presets' settings: their own block under a name line without
// blank.
template <class T>
struct ValueText<T, ValueKind::Triple>
{
  using X = decltype(T::range);
  using List = decltype(T::group);

  static void WriteEntry(Serializer& serializer, const std::string& name, const T& value)
  {
    serializer.Indent();
    serializer.Put(name);
    Write(serializer, value);
    serializer.Put('\n');
  }
  static void Write(Serializer& serializer, const T& value)
  {
    serializer.Put('\n');
    serializer.Indent();
    serializer.Put("{\n", 2);
    ++serializer.depth;
    serializer.Indent();
    serializer.PutNumber(value.mode);
    serializer.Put('\n');
    serializer.Indent();
    ValueText<X>::Write(serializer, value.range);
    serializer.Indent();
    WriteContainerHelper(serializer, value.group);
    serializer.Put('\n');
    --serializer.depth;
    serializer.Indent();
    serializer.Put('}');
  }
  static void Read(Serializer& serializer, T& value)
  {
    if (!serializer.ReadUntil('{'))
      return;
    serializer.ReadNumber(value.mode);
    if (!serializer.stream)
      return;
    ValueText<X>::Read(serializer, value.range);
    if (!serializer.stream)
      return;
    ReadStreamContainerHelper(serializer, value.group);
    if (!serializer.stream)
      return;
    serializer.ReadUntil('}');
  }
  static bool Equal(const T& a, const T& b)
  {
    return a.mode == b.mode && ValueText<X>::Equal(a.range, b.range) &&
           ValueText<List>::Equal(a.group, b.group);
  }
};

// One element of a container block: map elements inline as pairs, every
// other element in its own form.
template <class Element>
void WriteElement(Serializer& serializer, const Element& element)
{
  if constexpr (ValueTraits::IsPair<Element>::value)
    WritePairInline(serializer, element.first, element.second);
  else
    ValueText<Element>::Write(serializer, element);
}

namespace ValueTraits
{
template <class T>
struct IsUnordered : std::false_type
{
};
template <class... R>
struct IsUnordered<std::unordered_map<R...>> : std::true_type
{
};
template <class... R>
struct IsUnordered<std::unordered_multimap<R...>> : std::true_type
{
};
template <class... R>
struct IsUnordered<std::unordered_set<R...>> : std::true_type
{
};
template <class... R>
struct IsUnordered<std::unordered_multiset<R...>> : std::true_type
{
};
}

// A container block at the serializer's depth: the current line ends, a "{"
// line, one line per element (one level deeper, "," after all but the last)
// and "}" without line end.  The elements of the unordered kinds are written
// in the order of their written text, so that the same content always gives
// the same file whatever order the hash table holds it in.
template <class Container>
void WriteContainerHelper(Serializer& serializer, const Container& container)
{
  serializer.Put('\n');
  serializer.Indent();
  serializer.Put("{\n", 2);
  ++serializer.depth;
  std::size_t remaining = container.size();
  if constexpr (ValueTraits::IsUnordered<Container>::value)
  {
    std::vector<std::string> texts;
    texts.reserve(container.size());
    for (const auto& element : container)
    {
      Serializer text;
      text.OpenWriteText(serializer.fileName);
      text.depth = serializer.depth;
      WriteElement(text, element);
      texts.push_back(text.GetText());
    }
    std::sort(texts.begin(), texts.end());
    for (const std::string& text : texts)
    {
      serializer.Indent();
      serializer.Put(text);
      serializer.Put(--remaining > 0 ? ",\n" : "\n");
    }
  }
  else
  {
    for (const auto& element : container)
    {
      serializer.Indent();
      WriteElement(serializer, element);
      serializer.Put(--remaining > 0 ? ",\n" : "\n");
    }
  }
  --serializer.depth;
  serializer.Indent();
  serializer.Put('}');
}

namespace ContainerReading
{
// Passes the "{" and the white space after it.  False when the container is
// already complete (an empty block) or the stream ended.
inline bool OpenBlock(Serializer& serializer)
{
  if (!serializer.ReadUntil('{'))
    return false;
  std::istream::int_type next;
  do
    next = serializer.Get();
  while (next != std::istream::traits_type::eof() && Serializer::IsBlank(next));
  if (next == std::istream::traits_type::eof() || next == '}')
    return false;
  serializer.stream.unget();
  return true;
}

// Skips white space; the next character, not consumed (eof at the end).
inline std::istream::int_type PeekPastBlanks(Serializer& serializer)
{
  std::istream::int_type next;
  while ((next = serializer.Peek()) != std::istream::traits_type::eof() &&
         Serializer::IsBlank(next))
    serializer.Get();
  return next;
}

// Files written before character escapes hold a "}" element bare, so a bare
// "}" where a character element is expected is that element when a
// separator ("," or "}") follows it, and otherwise the end of the block
// after a trailing comma, as in "{ a, } Next ...".  True when it ended the
// block (the "}" is consumed).
template <class Element>
bool BareBraceEndsBlock(Serializer& serializer)
{
  if constexpr (KindOf<Element>() != ValueKind::Character)
    return false;
  else
  {
    if (PeekPastBlanks(serializer) != '}')
      return false;
    const std::istream::pos_type brace = serializer.stream.tellg();
    serializer.Get();
    const std::istream::int_type after = PeekPastBlanks(serializer);
    if (after == ',' || after == '}')
    {
      serializer.stream.seekg(brace);
      return false;
    }
    return true;
  }
}

// Reads the next element of a block into `element`; false when a bare "}"
// ended the block or the element could not be read (the stream then stays
// failed).
template <class Element>
bool ReadElement(Serializer& serializer, Element& element)
{
  if (BareBraceEndsBlock<Element>(serializer))
    return false;
  ValueText<Element>::Read(serializer, element);
  return static_cast<bool>(serializer.stream);
}

// Reports a missing separator in the `kind` of block at the line being
// read.  The first few of a file are reported each with its line; beyond
// them (a file of thousands) the reports share one text, which the log
// counts.
inline void ReportMissingSeparator(Serializer& serializer, const char* kind)
{
  EH_ERROR(serializer.FaultReport(std::string("Missing seperator in ") + kind + "! ",
                                  std::string("More missing separators in ") + kind));
}

// Whether the character can begin an element of the type: after an element
// that no separator follows, such a character is taken as the next element
// (the separator was left out), anything else as stray text.  Character
// elements take none: any character would do, and what follows one without
// a separator (the rest of a word, a "\x" not followed by hex digits) is
// stray text, as it always was.
template <class Element>
bool CanBeginElement(std::istream::int_type c)
{
  const auto isDigit = [c] { return c >= '0' && c <= '9'; };
  const auto isLetter = [c] { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  switch (KindOf<Element>())
  {
  case ValueKind::Number: return isDigit() || c == '-' || c == '+' || c == '.';
  case ValueKind::Bool: return c == 't' || c == 'f';
  case ValueKind::Character: return false;
  case ValueKind::String: return c == '"';
  case ValueKind::Enum: return isLetter() || isDigit() || c == '_' || c == '-';
  default: return c == '{';
  }
}

// Passes over one piece of stray text between elements: a braced block
// whole (so that its "}" does not end the list), a quoted string, or a run
// of other characters up to white space, a separator, a brace or a quote.
inline void SkipStray(Serializer& serializer)
{
  const std::istream::int_type first = serializer.Peek();
  if (first == '{' || first == '"')
  {
    serializer.SkipValue();
    return;
  }
  for (std::istream::int_type next = first;
       next != std::istream::traits_type::eof() && !Serializer::IsBlank(next) && next != ',' &&
       next != '}' && next != '{' && next != '"';
       next = serializer.Peek())
    serializer.Get();
}

// Reads one block of elements of the type: `readElement()` reads and adds
// each element and returns false when the block ends there.  Between
// elements "," leads to the next one, "}" or the end of the stream ends the
// block, and white space is passed over.  Anything else is a missing
// separator in the `kind` of block ("list", "container"), reported once per
// gap at its line: what can begin an element is read as the next element,
// as if the separator stood there, and stray text up to the next separator
// or element is passed over (a block in it whole), so that the elements
// after the gap and the rest of the text read as written.
template <class Element, class ReadOne>
void ReadBlock(Serializer& serializer, const char* kind, ReadOne readElement)
{
  if (!OpenBlock(serializer))
    return;
  for (;;)
  {
    if (!readElement())
      return;
    bool reported = false;
    for (;;)
    {
      const std::istream::int_type next = PeekPastBlanks(serializer);
      if (next == std::istream::traits_type::eof())
      {
        // The stream ended inside the block: it is left failed, as a read
        // past the end leaves it.
        serializer.Get();
        return;
      }
      if (next == ',' || next == '}')
      {
        serializer.Get();
        if (next == '}')
          return;
        break;
      }
      if (!reported)
      {
        reported = true;
        ReportMissingSeparator(serializer, kind);
      }
      if (CanBeginElement<Element>(next))
        break;
      SkipStray(serializer);
    }
  }
}
}

// Reads one list block and appends its elements.  Reading ends at the
// closing "}", at the end of the stream or at an element that cannot be read
// (the stream then stays failed for the caller to report); an element that
// failed is not added.
template <class Sequence>
void ReadStreamContainerHelper(Serializer& serializer, Sequence& sequence)
{
  ContainerReading::ReadBlock<typename Sequence::value_type>(serializer, "list", [&] {
    typename Sequence::value_type element{};
    const unsigned valueErrors = serializer.ValueErrors();
    if (!ContainerReading::ReadElement(serializer, element))
      return false;
    // An element whose word names no value (a misspelt enumeration value,
    // already reported) is left out rather than added as a value never written.
    if (serializer.ValueErrors() == valueErrors)
      sequence.push_back(std::move(element));
    return true;
  });
}

// Reads one map or set block and inserts its elements with the container's
// own insertion (a repeated key keeps the first element in maps and sets,
// every element in the multi kinds).  Ends like the list reader.
template <class Tree>
void ReadTreeHelper(Serializer& serializer, Tree& tree)
{
  ContainerReading::ReadBlock<typename Tree::value_type>(serializer, "container", [&] {
    // Elements with a reported value error are left out, as in lists.
    const unsigned valueErrors = serializer.ValueErrors();
    if constexpr (ValueTraits::IsMap<Tree>::value)
    {
      typename Tree::key_type key{};
      typename Tree::mapped_type value{};
      if (!ReadPairInline(serializer, key, value))
        return false;
      if (serializer.ValueErrors() == valueErrors)
        tree.insert(typename Tree::value_type(std::move(key), std::move(value)));
    }
    else
    {
      typename Tree::value_type element{};
      if (!ContainerReading::ReadElement(serializer, element))
        return false;
      if (serializer.ValueErrors() == valueErrors)
        tree.insert(std::move(element));
    }
    return true;
  });
}

// ---- the serializer's templated members -------------------------------------

template <class T>
void Serializer::WriteVariable(const std::string& name, const T& value)
{
  ValueText<T>::WriteEntry(*this, name, value);
}

template <class T>
void Serializer::WriteNestedObject(const T& object)
{
  WriteNestedObject(static_cast<const void*>(&object), RecordOf(object));
}

template <class T>
void Serializer::ReadObject(T& object)
{
  ReadObject(static_cast<void*>(&object), RecordOf(object));
}
}
