#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Util
{
// Why a text field takes nothing of a paste.
struct PasteRefusal
{
  enum class Reason
  {
    // The paste is taken.
    None,
    // More bytes than the field takes.
    TooLong,
    // The field's text would be longer than the field shows.
    TooLongToShow,
    // More different characters to stand in for (FieldStandIns) than the
    // field has stand-ins.
    TooManyStandIns,
    // The program that holds the clipboard handed over more bytes than the
    // field takes and did not finish its text within the read's seconds.
    LongerThanTaken,
    // The program that holds the clipboard did not hand its whole text
    // over within the read's seconds.
    TooSlow,
    // The program that holds the clipboard did not answer within the
    // seconds a read waits for an answer.
    NoAnswer,
    // The clipboard's display could not be reached.
    Unreachable,
    // The program that holds the clipboard answered with something that
    // is no text (an image, a number, items of more than a byte).
    NotText,
    // It answered with a type of text that could not be converted to
    // UTF-8.
    NotConverted,
    // Its text, said to be UTF-8, holds bytes that are no UTF-8.
    NotUtf8,
    // It ended its text in increments before it had handed over as many
    // bytes as it announced.
    CutShort,
  };
  PasteRefusal(Reason why = Reason::None, std::size_t foundNumber = 0, std::size_t mostNumber = 0,
               std::string words = std::string())
    : reason(why), found(foundNumber), most(mostNumber), what(std::move(words))
  {
  }

  Reason reason = Reason::None;
  // The paste's bytes (TooLong), the bytes of the field's text with the
  // paste (TooLongToShow), the paste's different characters to stand in
  // for (TooManyStandIns), the seconds waited (TooSlow, NoAnswer,
  // LongerThanTaken), the bits of the answer's items (NotText), where its
  // first byte that is no UTF-8 stands (NotUtf8) or the bytes handed over
  // (CutShort), and the most the field takes of them (TooLong,
  // TooLongToShow, TooManyStandIns, LongerThanTaken) or the bytes announced
  // (CutShort).
  std::size_t found = 0;
  std::size_t most = 0;
  // The answer's type, as its holder named it (NotText, NotConverted), or
  // what is wrong with its bytes in words that follow "holds" (NotUtf8).
  std::string what;

  bool Refused() const { return reason != Reason::None; }
  // In words a person reads beside the field ("Nothing was pasted: ...");
  // empty when the paste is taken.
  std::string Text() const;
};

// What stands in a GUI text field for the characters it cannot hold, so
// that they come back unchanged where the person did not edit them.  The
// field holds UTF-8 text of characters up to U+FFFF, without a zero byte:
// a character beyond U+FFFF (an emoji) would become U+FFFD at the first
// edit, a byte that is no UTF-8 (a Latin-1 name) stops the GUI at an
// assertion, and a zero byte ends the text.  Each of them is shown in the
// field by a character of the private use area (U+E000 to U+F8FF) that the
// text does not hold, one for each distinct character, and taken back from
// it.  A stand-in keeps its meaning while the field is being edited: the
// GUI holds the text it read until the edit ends, so the stand-ins of an
// edit are kept (Entries) and given again each frame (the constructor).
class FieldStandIns
{
public:
  struct Entry
  {
    std::uint32_t standIn = 0;
    // The character beyond U+FFFF by its code (and so a character of the
    // text that is a stand-in already); an odd byte (or a zero byte) as
    // kByte plus the byte.
    std::uint32_t original = 0;
  };
  static constexpr std::uint32_t kByte = 0x110000;
  // How many stand-ins there are: the characters of the private use area.
  static constexpr std::size_t kStandIns = 0xF8FF - 0xE000 + 1;
  // The longest text, in bytes of UTF-8 as the field holds it, that the
  // GUI shows in a one-line field: it draws none of a text of 2 MiB or
  // more, so that a longer one looks empty.
  static constexpr std::size_t kShownBytes = 2 * 1024 * 1024 - 1;

  // The most bytes of a paste that a field taking pastes of at most
  // `longest` bytes (0: of any length) and holding `fieldBytes` bytes now
  // may take (TakePaste): a longer paste is refused whatever it holds, so
  // that its read can stop there.  A character of a paste takes at least
  // three quarters of its bytes in the field (an emoji's four bytes become
  // a stand-in's three).
  static std::size_t LongestPaste(std::size_t longest, std::size_t fieldBytes);

  FieldStandIns() = default;
  explicit FieldStandIns(std::vector<Entry> entries) : m_Entries(std::move(entries)) {}

  // The text as the field holds it, each character it cannot hold shown by
  // its stand-in (new ones given as needed); false, with `field` empty,
  // when the private use area has none left for a character.
  bool ToField(std::string_view text, std::string& field);
  // Text pasted into the field while `text` is edited, as the field is to
  // hold it: what the field cannot hold (and a character of the paste that
  // is a stand-in already) shown by its stand-in, the one the edit gave it
  // or a new one that neither the text nor the paste holds.  False, with
  // `field` empty, when the private use area has none left.
  bool PastedToField(std::string_view pasted, std::string_view text, std::string& field);
  // The same for a field that takes a paste of at most `longest` bytes (0:
  // of any length) and holds `fieldBytes` bytes now (as it holds its text).
  // A paste it does not take leaves `field` empty and the entries as they
  // were, and says why: it is longer than `longest`, or it holds more
  // different characters to stand in for than the field has stand-ins, or
  // the field's text with it would be longer than the field shows
  // (kShownBytes; the field's whole text counts, also what the paste is to
  // replace).
  PasteRefusal TakePaste(std::string_view pasted, std::string_view text, std::size_t longest,
                         std::size_t fieldBytes, std::string& field);
  // The text that the field's text stands for (what a copy of it carries).
  std::string FromField(std::string_view field) const;

  const std::vector<Entry>& Entries() const { return m_Entries; }

private:
  // `source` as the field holds it; new stand-ins are characters that
  // neither `text` nor `source` holds.
  bool Convert(std::string_view source, std::string_view text, std::string& field);

  std::vector<Entry> m_Entries;
};
}
