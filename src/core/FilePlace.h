#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

// Where data stands in the data file it was read from, and the one text in
// which every report names that place.
namespace Util
{
// A file and a line (from 1) in it; line 0 stands for the file as a whole.
// Copies share the file's name, so that the many places a reader keeps of
// one file (every object and component of a room) hold it once.
class FilePlace
{
public:
  // The place of data that came from no file.
  FilePlace() = default;
  FilePlace(std::shared_ptr<const std::string> file, std::size_t line)
    : m_File(std::move(file)), m_Line(line)
  {
  }

  // The file's name; empty for a place in no file.
  const std::string& File() const;
  std::size_t Line() const { return m_Line; }

private:
  std::shared_ptr<const std::string> m_File;
  std::size_t m_Line = 0;
};

// What a report adds to its message to name the place of the data it is
// about: "\nFile: " and the file's name, then, for a known line,
// "\nLine: " and the line (a text read from memory has a line and no
// name).  Nothing for the place of data that came from no text.
std::string PlaceText(const FilePlace& place);
std::string PlaceText(const std::string& file, std::size_t line = 0);
}
