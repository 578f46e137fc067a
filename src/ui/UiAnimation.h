#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Bitmap2D;
}

namespace Graphics
{
namespace D2D
{
// One frame of an interface animation: a source rectangle in pixels of the
// image it is cut from.  The bitmap belongs to the renderer's cache; it is
// null when the image could not be decoded.
struct Frame
{
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  std::shared_ptr<Platform::Bitmap2D> bitmap;
};

// A named frame animation of the interface images (a sprite sheet).
class Animation
{
public:
  std::vector<Frame> frames;
  float secondsPerFrame = 0.0f;
  // Where its first record stands, for reports: "<list file>(<line>)".
  std::string source;

  // Advances the index (back to 0 after the last frame) and returns the
  // frame at the new index.  An animation without frames (a record of a
  // list whose frame line is empty) reports it (an ERROR naming its list
  // file and line) and returns null: its player draws nothing.
  const Frame* GetNextFrame(unsigned& index) const;
  // The frame at the index, or null when there is none.
  const Frame* GetFrame(unsigned index) const;
};

// Animations by name, compared case-sensitively.
using AnimationMap = std::map<std::string, Animation>;

// Reads one animation list file's text into the map.  Each record is a name,
// the seconds per frame (the rest of that line is skipped) and, on the next
// line, the frames as groups of four numbers left top right bottom cut from
// `bitmap`; numbers left over after the complete groups are ignored.  A
// name already in the map keeps its seconds per frame and gets the new
// frames appended.  A value that is not a number stops the file at that
// line with a report naming the file and the line; returns false then.
bool ReadAnimationList(const std::string& text, const std::string& fileName,
                       const std::shared_ptr<Platform::Bitmap2D>& bitmap, AnimationMap& animations);
}
}
