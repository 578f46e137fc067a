/*
 * Encodes lists of code points as UTF-8 and offers two sets of sample names built that way.
 */
#include "support/ShapedWords.h"

#include "core/Utf8.h"

namespace TestSupport
{
std::string TextOf(std::initializer_list<std::uint32_t> codes)
{
  std::string text;
  for (const std::uint32_t code : codes)
    Util::AppendUtf8(text, code);
  return text;
}

std::vector<std::string> ShapedWords()
{
  // U+200C is the non-joiner and U+200D the joiner; the second and third words differ in that
  // character alone.
  return {
    TextOf({0x06A9, 0x062A, 0x0627, 0x0628, 0x200C, 0x062E, 0x0627, 0x0646, 0x0647}),
    TextOf({0x0915, 0x094D, 0x200D, 0x0937}),
    TextOf({0x0915, 0x094D, 0x200C, 0x0937}),
    TextOf({0x0DC1, 0x0DCA, 0x200D, 0x0DBB, 0x0DD3}),
    TextOf({0x845B, 0xE0100, 0x57CE}),
  };
}

std::vector<std::string> UnshapedJoinersAndSelectors()
{
  // The third entry has the letters of the first, with the joiner in place of the non-joiner.
  return {
    TextOf({0x06A9, 0x062A, 0x0627, 0x0628, 0x200C}),
    TextOf({'G', 'u', 0x200D, 'a', 'r', 'd'}),
    TextOf({0x06A9, 0x062A, 0x0627, 0x0628, 0x200D}),
    TextOf({'G', 'u', 'a', 'r', 'd', 0xFE00}),
  };
}
}
