/*
 * Words a data place for reports, leaving out an empty name or a zero line.
 */
#include "core/FilePlace.h"

namespace Util
{
const std::string& FilePlace::File() const
{
  // Static, so that the reference returned for a null m_File stays valid.
  static const std::string none;
  return m_File ? *m_File : none;
}

std::string PlaceText(const std::string& file, std::size_t line)
{
  std::string text;
  if (!file.empty())
    text = "\nFile: " + file;
  if (line != 0)
    text += "\nLine: " + std::to_string(line);
  return text;
}

std::string PlaceText(const FilePlace& place)
{
  return PlaceText(place.File(), place.Line());
}
}
