#pragma once
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Point3D.h"
#include "math/Quaternion.h"
#include "math/Vector3D.h"

#include <map>
#include <string>
#include <vector>

namespace Meta
{
class Data;
template <class T>
class Immortal;
}

namespace Graphics
{
class Model;

// The process-wide queue of 3D debugging primitives: lines, thick lines,
// point crosses, wireframe spheres and boxes, sorted into named channels.
// A primitive is kept only while its channel is on; the renderer's debug
// stage draws every channel that is on and then empties all queues
// (ClearAll), so callers add their primitives again every frame.
//
// Looking a channel up creates it (switched off) when it is missing, so an
// AddLine on an unknown channel costs one map lookup and queues nothing.
class DebugDraw
{
public:
  // 28 bytes: colour, then position.
  struct LineVertex
  {
    float Color[4];
    float Position[3];
  };
  // 32 bytes: colour, position, thickness.
  struct ThickLineVertex
  {
    float Color[4];
    float Position[3];
    float Thickness;
  };
  struct Wireframe
  {
    Model* WireModel = nullptr;
    Math::Matrix4x4 World;
    Math::Color Colour;
  };
  struct Channel
  {
    std::vector<LineVertex> Lines;
    std::vector<ThickLineVertex> ThickLines;
    std::vector<Wireframe> Wireframes;
    bool On = false;
  };
  using ChannelMap = std::map<std::string, Channel>;

  static DebugDraw& Get();
  virtual ~DebugDraw() = default;
  virtual const Meta::Data* GetType() const;

  // The script interface (static, as scripts call it).
  static void AddLine(const Math::Point3D& a, const Math::Point3D& b, const std::string& channel,
                      const Math::Color& colourA, const Math::Color& colourB);
  static void AddThickLine(const Math::Point3D& a, const Math::Point3D& b, float thickness,
                           const std::string& channel, const Math::Color& colourA,
                           const Math::Color& colourB);
  // A cross of three axis-aligned lines 0.2 long (six line vertices).
  static void AddPoint(const Math::Point3D& point, const std::string& channel,
                       const Math::Color& colour);
  // The built-in sphere (radius 0.5) scaled by size: size is the diameter.
  static void RenderWireframeSphere(const Math::Point3D& centre, float size,
                                    const std::string& channel, const Math::Color& colour);
  // The unit box scaled, rotated, then moved to position.
  static void RenderWireframeCube(const Math::Point3D& position, const Math::Vector3D& scale,
                                  const std::string& channel, const Math::Quaternion& rotation,
                                  const Math::Color& colour);
  // Sets the channel's flag, creating the channel when it is missing.
  static void DebugMode(bool on, const std::string& channel);
  // Inverts the flag of an existing channel; an unknown name does nothing.
  static void ToggleDebug(const std::string& channel);
  // Stored only; no stage draws anything from it.
  static void AxisRender(bool on);

  // For the renderer: the channels in name order, and the end of the frame
  // (every queue emptied, storage and flags kept).
  const ChannelMap& GetChannels() const { return m_Channels; }
  void ClearAll();
  bool IsChannelOn(const std::string& channel) const;
  bool GetAxisRender() const { return m_AxisRender; }

private:
  friend class Meta::Immortal<DebugDraw>;
  DebugDraw() = default;
  // The channel of the name, created switched off when missing.
  Channel& Find(const std::string& channel);
  // The model of a name from the graphics engine's model manager; null
  // while there is no graphics engine.
  static Model* FindModel(const std::string& name);

  bool m_AxisRender = false;
  ChannelMap m_Channels;
};
}
