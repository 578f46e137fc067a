#pragma once
// Names whose invisible joiner or variation selector shapes the word, which
// every name field and every name of a data file takes, and the same
// characters where they shape nothing, which stay refused.  Written by their
// code points: the characters show nothing in the source either.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport
{
// The UTF-8 text of the code points.
std::string TextOf(std::initializer_list<std::uint32_t> codes);

// The Persian word for a library (a non-joiner between two letters that
// would join), Devanagari KA, VIRAMA, SSA with a joiner and with a
// non-joiner after the virama, Sinhala SHRI (a joiner after the virama), a
// Japanese place name whose first ideograph takes an ideographic variation
// selector (U+E0100), the Bengali word for a rally (RA, a joiner, the
// virama and YA: RA with ya-phala) and a Mongolian word whose vowel
// separator (U+180E) gives its last E the separated form.
std::vector<std::string> ShapedWords();
// The same characters where they shape nothing (all up to U+FFFF, so that
// a field takes them typed): a non-joiner at the end of the Persian word, a
// joiner between Latin letters and one after the Persian word's last letter
// (which it would show joined to nothing), a variation selector after a
// Latin letter.
std::vector<std::string> UnshapedJoinersAndSelectors();
}
