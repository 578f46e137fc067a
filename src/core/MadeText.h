#pragma once
#include <functional>
#include <string>

namespace Util
{
// What the maker of a data file's text gives: the text, or why it may not
// be stored (a text with a zero byte, which its reader would not read
// back), as the sentence that names the file and the reason.
struct MadeText
{
  std::string text;
  std::string refusal;
};
using TextMaker = std::function<MadeText()>;
}
