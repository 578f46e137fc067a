#include "ui/UiAnimation.h"

#include "core/GameLog.h"

#include <cctype>
#include <cstdlib>

namespace Graphics
{
namespace D2D
{
const Frame* Animation::GetFrame(unsigned index) const
{
  return index < frames.size() ? &frames[index] : nullptr;
}

const Frame* Animation::GetNextFrame(unsigned& index) const
{
  ++index;
  if (index >= frames.size())
    index = 0;
  if (frames.empty())
  {
    EH_ERROR("Animation has no frames; it shows nothing.\nList: " + source);
    return nullptr;
  }
  return &frames[index];
}

namespace
{
// Walks a text word by word and counts its lines.
class Cursor
{
public:
  explicit Cursor(const std::string& text) : m_Text(text) {}

  // The next word (skipping white space and line breaks); false at the end.
  bool Word(std::string& word)
  {
    while (m_Position < m_Text.size() &&
           std::isspace(static_cast<unsigned char>(m_Text[m_Position])))
      Advance();
    if (m_Position >= m_Text.size())
      return false;
    const std::size_t start = m_Position;
    while (m_Position < m_Text.size() &&
           !std::isspace(static_cast<unsigned char>(m_Text[m_Position])))
      ++m_Position;
    word.assign(m_Text, start, m_Position - start);
    return true;
  }

  // The rest of the current line, the line break consumed; false at the end.
  bool Line(std::string& line)
  {
    if (m_Position >= m_Text.size())
      return false;
    const std::size_t end = m_Text.find('\n', m_Position);
    const std::size_t stop = end == std::string::npos ? m_Text.size() : end;
    line.assign(m_Text, m_Position, stop - m_Position);
    m_Position = stop;
    if (end != std::string::npos)
      Advance();
    return true;
  }

  int LineNumber() const { return m_Line; }

private:
  void Advance()
  {
    if (m_Text[m_Position] == '\n')
      ++m_Line;
    ++m_Position;
  }

  const std::string& m_Text;
  std::size_t m_Position = 0;
  int m_Line = 1;
};

// The number a word begins with; false when it does not begin with one.
bool LeadingNumber(const std::string& word, float& value)
{
  char* end = nullptr;
  value = std::strtof(word.c_str(), &end);
  return end != word.c_str();
}

// The number a word is; false unless the whole word is one.
bool WholeNumber(const std::string& word, float& value)
{
  char* end = nullptr;
  value = std::strtof(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

void ReportValue(const std::string& fileName, int line, const std::string& what,
                 const std::string& word)
{
  EH_ERROR(fileName + "(" + std::to_string(line) + "): " + what + " \"" + word +
           "\" is not a number; the rest of the animation list is skipped");
}
}

bool ReadAnimationList(const std::string& text, const std::string& fileName,
                       const std::shared_ptr<Platform::Bitmap2D>& bitmap, AnimationMap& animations)
{
  Cursor cursor(text);
  std::string name;
  while (cursor.Word(name))
  {
    std::string word;
    // A name that is the file's last word is no record.
    if (!cursor.Word(word))
      break;
    float secondsPerFrame = 0.0f;
    if (!LeadingNumber(word, secondsPerFrame))
    {
      ReportValue(fileName, cursor.LineNumber(), "the seconds per frame", word);
      return false;
    }
    const int recordLine = cursor.LineNumber();
    std::string rest;
    cursor.Line(rest);
    const int frameLineNumber = cursor.LineNumber();
    std::string frameLine;
    cursor.Line(frameLine);

    // A name seen before keeps its first seconds per frame.
    const auto entry = animations.emplace(name, Animation());
    Animation& animation = entry.first->second;
    if (entry.second)
    {
      animation.secondsPerFrame = secondsPerFrame;
      animation.source = fileName + "(" + std::to_string(recordLine) + ")";
    }

    Cursor numbers(frameLine);
    float values[4];
    int count = 0;
    while (numbers.Word(word))
    {
      if (!WholeNumber(word, values[count]))
      {
        ReportValue(fileName, frameLineNumber, "the frame value", word);
        return false;
      }
      if (++count == 4)
      {
        animation.frames.push_back(Frame{values[0], values[1], values[2], values[3], bitmap});
        count = 0;
      }
    }
  }
  return true;
}
}
}
