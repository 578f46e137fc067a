#pragma once
#include <cstddef>
#include <string>

// The one rule for the names a person gives things that become the name of a
// data file or a word in one: archetypes, rooms and random presets.  The
// readers of those files take such a name as one word (blanks and control
// characters would split it, "{", "}" and a double quote open or close a
// block or a text), and a file's name ends at its first "." and may not lead
// into another folder.  A name is UTF-8 text (the GUI shows and edits
// nothing else), and holds no hidden character (Util::HiddenKindOf: a
// format character such as a zero-width space or joiner, a byte-order mark
// or a direction control; a default-ignorable one such as a variation
// selector or a filler; a private-use one, which the editor's fields use as
// stand-ins), which would make it look like another name; a zero-width
// joiner inside a registered emoji ZWJ sequence, which joins its emoji into
// one picture (Util::JoinsEmoji), and a flag's tags show, and so do the
// joiners, separators and selectors that shape the word they stand in
// (Util::ShapesWord: a joiner or non-joiner after a virama, a joiner
// between a Bengali RA and its virama, a non-joiner between two letters of
// a cursive script, the Mongolian vowel separator before a word's last A or
// E, a selector of a registered variation sequence, an emoji's among them).
// A character refused is named by its code, with a reason true of the name
// (a direction control may reorder what is shown, say).  Letters
// of any script, emoji and the words the files use themselves ("Transform",
// "Objects") are names like any other.
namespace Util
{
// The longest name, in bytes of UTF-8: with the ".txt" of its file it makes
// the longest file name there may be (255 bytes).
constexpr std::size_t kLongestName = 251;

// Why the name cannot be given, in words a person reads beside the field
// where it was typed ("The name holds a blank."); empty when it can.
std::string NameRefusal(const std::string& name);
// Why a new thing (an archetype, a room, a preset) cannot take the name:
// the rule above, then a name another has (`taken`: "<thing> of the name
// Crate already exists.", `thing` being "An archetype", say), then a file
// that stands at `path` already (when a path is given); empty when it can.
std::string NewNameRefusal(const std::string& name, const char* thing, bool taken,
                           const std::string& path = std::string());
// Whether `why` (a refusal above) refuses the name: if so, the reason goes to
// `refusal` where the caller shows it beside the field, or else to the log as
// a WARNING ("No <what> is given the name <name>: <why>").
bool IsRefused(std::string why, const std::string& name, const char* what, std::string* refusal);
}
