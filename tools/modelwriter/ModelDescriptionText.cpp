/*
 * Turns the line-based text description into mesh and clip records, and takes the clips out again
 * for an animation file. ParseText gives each line its own LineParser, picks the statement by its
 * first word and appends to the description. Order carries meaning: triangles refer to vertices
 * above them, bones to parents above them, a track joins the latest clip and a key the latest
 * track. The first error ends the reading, and the description then keeps what was read so far.
 */
#include "ModelDescription.h"

#include "graphics/KeyRecord.h"
#include "graphics/MeshFileReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace ModelTool
{
namespace
{
using namespace Graphics::ModelFileWriter;

// Hands out the words of one line from left to right and keeps the first error. The reading
// methods return false after recording a message, so callers can chain them with && and stop at
// the first bad value.
class LineParser
{
public:
  LineParser(const std::string& fileName, int line, const std::string& text)
    : m_FileName(fileName), m_Line(line)
  {
    std::istringstream words(text);
    std::string word;
    while (words >> word)
      m_Words.push_back(word);
  }

  bool Empty() const { return m_Words.empty(); }
  bool AtEnd() const { return m_Next >= m_Words.size(); }
  // Needs a line with at least one word; callers ask Empty first.
  const std::string& Keyword() const { return m_Words[0]; }
  void SkipKeyword() { m_Next = 1; }

  // `what` names the expected value in the message for a line that ends too early.
  bool Word(std::string& word, const char* what)
  {
    if (AtEnd())
      return Fail(std::string("expected ") + what);
    word = m_Words[m_Next++];
    return true;
  }
  // Looks at the next word without taking it, and the end of the line is no error here. Optional
  // parts are found this way.
  bool Peek(std::string& word) const
  {
    if (AtEnd())
      return false;
    word = m_Words[m_Next];
    return true;
  }
  bool Float(float& value, const char* what)
  {
    std::string word;
    if (!Word(word, what))
      return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    // The whole word has to be a number: "1.5x" stops at the x and is refused, and so is 1e40,
    // which does not fit a float.
    if (end == word.c_str() || *end != '\0' || errno == ERANGE)
      return Fail(std::string("\"") + word + "\" is not a number (" + what + ")");
    // strtof takes "nan" and "inf", which no mesh or animation can use.
    if (!std::isfinite(value))
      return Fail(std::string("\"") + word + "\" is not a finite number (" + what + ")");
    return true;
  }
  bool Floats(float* values, int count, const char* what)
  {
    for (int i = 0; i < count; ++i)
      if (!Float(values[i], what))
        return false;
    return true;
  }
  bool Unsigned(uint32_t& value, const char* what)
  {
    std::string word;
    if (!Word(word, what))
      return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(word.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value round, so "-1" has to be refused by its
    // first character. The last test refuses numbers such as 4294967296, which fit 64 bits but not
    // 32.
    if (end == word.c_str() || *end != '\0' || word[0] == '-' || errno == ERANGE ||
        read > 0xFFFFFFFFull)
      return Fail(std::string("\"") + word + "\" is not an unsigned 32-bit number (" + what + ")");
    value = static_cast<uint32_t>(read);
    return true;
  }
  bool Matrix(Math::Matrix4x4& matrix, const char* what) { return Floats(matrix.Data(), 16, what); }
  // Called after a statement has read its values, so surplus words are reported and not silently
  // dropped.
  bool Finish()
  {
    if (!AtEnd())
      return Fail("unexpected \"" + m_Words[m_Next] + "\"");
    return true;
  }
  bool Fail(const std::string& message)
  {
    // Only the first message is kept, as it is nearest to the cause. The result is false in every
    // case, so callers can return it directly.
    if (m_Error.empty())
      m_Error = m_FileName + ":" + std::to_string(m_Line) + ": " + message;
    return false;
  }
  const std::string& Error() const { return m_Error; }

private:
  std::string m_FileName;
  int m_Line;
  std::vector<std::string> m_Words;
  size_t m_Next = 0;
  std::string m_Error;
};

// Reads the time and then any number of parts in any order. Each part sets its flag, which tells
// the parts that were given from those left at their defaults; a part given twice keeps the later
// values.
bool ParseKey(LineParser& line, KeyRecordData& record)
{
  if (!line.Float(record.key.time, "key time"))
    return false;
  std::string part;
  while (line.Peek(part))
  {
    line.Word(part, "key part");
    if (part == "translation" || part == "t")
    {
      float t[3];
      if (!line.Floats(t, 3, "translation"))
        return false;
      record.key.translation = Math::Point3D(t[0], t[1], t[2]);
      record.flags |= Graphics::KeyRecord::kTranslation;
    }
    else if (part == "scale" || part == "s")
    {
      float s[3];
      if (!line.Floats(s, 3, "scale"))
        return false;
      record.key.scale = Math::Vector3D(s[0], s[1], s[2]);
      record.flags |= Graphics::KeyRecord::kScale;
    }
    else if (part == "rotation" || part == "r")
    {
      float r[4];
      if (!line.Floats(r, 4, "rotation"))
        return false;
      record.key.rotation = Math::Quaternion(r[0], r[1], r[2], r[3]);
      record.flags |= Graphics::KeyRecord::kRotation;
    }
    else if (part == "flags")
    {
      // Extra flag bits as given (readers ignore bits above 2).
      uint32_t flags = 0;
      if (!line.Unsigned(flags, "flags"))
        return false;
      // The low three bits are masked out, so this word cannot claim a part that the line does not
      // give: "flags 15" adds only 8.
      record.flags |= flags & ~7u;
    }
    else
    {
      return line.Fail("unknown key part \"" + part + "\" (translation, scale, rotation or flags)");
    }
  }
  return true;
}
}

bool ParseText(const std::string& text, const std::string& fileName, Description& description,
               std::string& error)
{
  MeshDescription& mesh = description.mesh;
  std::istringstream lines(text);
  std::string content;
  int number = 0;
  while (std::getline(lines, content))
  {
    ++number;
    // A comment runs from the first # to the end of the line, so no name can contain that
    // character. A line with nothing else is skipped but still counted.
    const size_t comment = content.find('#');
    if (comment != std::string::npos)
      content.erase(comment);
    LineParser line(fileName, number, content);
    if (line.Empty())
      continue;
    line.SkipKeyword();
    const std::string keyword = line.Keyword();
    // Each branch leaves its result here, and the one exit below the chain reports the error.
    bool ok = true;
    if (keyword == "version")
    {
      uint32_t version = 0;
      // Fail returns false, so a version such as 256 records its message and makes the whole
      // expression false.
      ok = line.Unsigned(version, "version") &&
           (version <= 255 || line.Fail("the version is one byte"));
      mesh.version = static_cast<uint8_t>(version);
      description.versionGiven = true;
    }
    else if (keyword == "kind")
    {
      std::string kind;
      ok = line.Word(kind, "static or skinned");
      if (ok && kind == "skinned")
        mesh.kind = Graphics::MeshFileReader::kSkinned;
      else if (ok && kind == "static")
        mesh.kind = 0;
      else if (ok)
        ok = line.Fail("kind is static or skinned");
    }
    else if (keyword == "vertex")
    {
      Vertex vertex;
      ok = line.Floats(vertex.position, 3, "position") && line.Floats(vertex.normal, 3, "normal") &&
           line.Floats(vertex.tangent, 3, "tangent") &&
           line.Floats(vertex.uv, 2, "texture coordinate");
      // Skin values: whole numbers as they are, numbers with a decimal point
      // as the bits of a 32-bit float.
      std::string skin;
      // Skin values are optional: the loop ends with the line, and values not given keep their
      // defaults. Words beyond kSkinValues stay unread and are reported by Finish.
      for (uint32_t i = 0; ok && i < Vertex::kSkinValues && line.Peek(skin); ++i)
      {
        if (skin.find('.') != std::string::npos)
        {
          float value = 0.0f;
          ok = line.Float(value, "skin value");
          // Copies the bits without converting the number: "1.0" is stored as 0x3F800000, while
          // "1" is stored as the integer 1.
          std::memcpy(&vertex.skin[i], &value, 4);
        }
        else
        {
          ok = line.Unsigned(vertex.skin[i], "skin value");
        }
      }
      mesh.vertices.push_back(vertex);
    }
    else if (keyword == "triangle")
    {
      uint32_t corners[3] = {0, 0, 0};
      for (uint32_t& corner : corners)
        ok = ok && line.Unsigned(corner, "vertex index");
      // Indices count from 0 and must lie below the number of vertices read so far, so with three
      // vertices above, 2 is accepted and 3 is refused.
      for (uint32_t corner : corners)
        if (ok && corner >= mesh.vertices.size())
          ok = line.Fail("vertex " + std::to_string(corner) + " is not defined above");
      mesh.indices.insert(mesh.indices.end(), corners, corners + 3);
    }
    else if (keyword == "root")
    {
      ok = line.Matrix(mesh.rootTransform, "root transform");
    }
    else if (keyword == "bone")
    {
      BoneRecordData bone;
      std::string parent;
      ok =
        line.Word(bone.name, "bone name") && line.Word(parent, "parent (a bone name, index or -1)");
      // For "-1" the record keeps its default parent.
      if (ok && parent != "-1")
      {
        bool found = false;
        // Names are tried before numbers, so a bone called "2" is found by name even where index 2
        // is another bone. The new bone is not in the list yet and cannot be its own parent by
        // name.
        for (size_t i = 0; i < mesh.bones.size() && !found; ++i)
          if (mesh.bones[i].name == parent)
          {
            bone.parent = static_cast<uint32_t>(i);
            found = true;
          }
        if (!found)
        {
          char* end = nullptr;
          const unsigned long index = std::strtoul(parent.c_str(), &end, 10);
          if (end == parent.c_str() || *end != '\0')
            ok = line.Fail("no bone named \"" + parent + "\" above");
          bone.parent = static_cast<uint32_t>(index);
        }
      }
      // The matrix may be left out, but once a single number follows the parent all 16 are needed.
      if (ok && !line.AtEnd())
        ok = line.Matrix(bone.inverseBindMatrix, "inverse bind matrix");
      mesh.bones.push_back(bone);
    }
    else if (keyword == "clip")
    {
      ClipRecordData clip;
      ok = line.Word(clip.name, "clip name");
      // The new clip becomes the target of the tracks that follow, until the next clip statement.
      mesh.clips.push_back(clip);
    }
    else if (keyword == "track")
    {
      TrackRecordData track;
      std::string bone;
      ok = line.Word(bone, "bone name or index");
      if (ok && mesh.clips.empty())
        ok = line.Fail("a track belongs to a clip: write \"clip <name>\" first");
      bool found = false;
      // A track that names a known bone gets both index and name; with duplicate names the first
      // bone is taken.
      for (size_t i = 0; ok && i < mesh.bones.size() && !found; ++i)
        if (mesh.bones[i].name == bone)
        {
          track.boneIndex = static_cast<uint32_t>(i);
          track.boneName = bone;
          found = true;
        }
      if (ok && !found)
      {
        char* end = nullptr;
        const unsigned long index = std::strtoul(bone.c_str(), &end, 10);
        // A number that is no bone's name sets only the index. Any other word is kept as a name
        // without an index, so a description of clips alone can name bones it does not define.
        if (end != bone.c_str() && *end == '\0')
          track.boneIndex = static_cast<uint32_t>(index);
        else
          track.boneName = bone;
      }
      if (ok)
        mesh.clips.back().tracks.push_back(track);
    }
    else if (keyword == "key")
    {
      KeyRecordData key;
      // A new clip has no tracks, so a key directly after a clip statement is refused even if an
      // earlier clip has some.
      if (mesh.clips.empty() || mesh.clips.back().tracks.empty())
        ok = line.Fail("a key belongs to a track: write \"track <bone>\" first");
      ok = ok && ParseKey(line, key);
      if (ok)
        mesh.clips.back().tracks.back().keys.push_back(key);
    }
    else
    {
      ok = line.Fail("unknown statement \"" + keyword + "\"");
    }
    // Finish runs only after a statement that succeeded, so its message about surplus words never
    // hides the real error.
    ok = ok && line.Finish();
    if (!ok)
    {
      error = line.Error();
      return false;
    }
  }
  return true;
}

bool ToAnimation(const Description& description, AnimationDescription& animation,
                 std::string& error)
{
  // The clips are copied before the check, so `animation` is filled even when the result is false.
  animation.clips = description.mesh.clips;
  for (const ClipRecordData& clip : animation.clips)
    for (const TrackRecordData& track : clip.tracks)
      if (track.boneName.empty())
      {
        // This is reached by a track given as a bare index that matched no bone name, such as
        // "track 3".
        error = "clip \"" + clip.name + "\": animation files name the bone of every track";
        return false;
      }
  return true;
}
}
