#pragma once
#include "platform/gpu/GpuObjects.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Graphics
{
// One light as the lighting shaders read it from "sb_lights" (stride 112).
struct LightRecord
{
  float Ambient[4];
  float Diffuse[4];
  float Specular[4];
  float Position[3];
  float Range;
  float Direction[3];
  float Padding0;
  // Two angles in radians, then a falloff exponent.
  float SpotParameters[3];
  float Padding1;
  float Attenuation[3];
  // 0 None, 1 Point, 2 Direction, 3 Spot.
  uint32_t Type;
};
static_assert(sizeof(LightRecord) == 112, "the lighting shaders read 112-byte light records");

// The light records of every graphics space in one list indexed by slot,
// and the two GPU objects of the tiled lighting: the structured buffer of
// the lights that are on ("sb_lights") and the 3D texture in which the
// lighting pass lists, per 16 x 16-pixel tile, the lights touching it
// ("t3D_LightList").  Slots given back are reused first in, first out; the
// record list only grows, to the most lights alive at once.
class LightManager
{
public:
  // The light buffer's records; one closes the packed list, so at most
  // kMaxLightsOn lights are uploaded.
  static constexpr uint32_t kBufferRecords = 32767;
  static constexpr uint32_t kMaxLightsOn = kBufferRecords - 1;
  static constexpr uint32_t kLightsPerTile = 1024;
  static constexpr uint32_t kTileSize = 16;

  // Where the views are published under their shader names (the global
  // shader variables); without a publisher they are only kept.
  using Publisher =
    std::function<void(const std::string&, const Platform::Gpu::ShaderResourceViewPtr&)>;

  static LightRecord DefaultLight();

  LightManager() = default;
  LightManager(const LightManager&) = delete;
  LightManager& operator=(const LightManager&) = delete;

  void SetPublisher(Publisher publisher) { m_Publisher = std::move(publisher); }

  // The oldest slot given back, else a new default record (type None).
  uint32_t AllocateLight();
  // The slot goes to the back of the free queue and its record drops out of
  // the next upload (type None); the other values stay until reuse.
  void FreeLight(uint32_t slot);
  LightRecord& GetLight(uint32_t slot) { return m_Records[slot]; }
  const std::vector<LightRecord>& GetRecords() const { return m_Records; }

  // Copies the records that are on, in slot order, to the front of `out`
  // and closes them with a default record; at most `capacity` records are
  // written (the lights beyond capacity - 1 are left out with one warning).
  // Returns the number of lights written, without the closing record.
  uint32_t PackLights(LightRecord* out, uint32_t capacity);
  // Packs into the light buffer (mapped with discard); nothing without a buffer.
  void UploadLights();
  uint32_t GetUploadedCount() const { return m_UploadedCount; }

  void CreateLightBuffer();
  void CreateLightListBuffer(int32_t width, int32_t height);
  // Recreates the light list for a new render size (compute lighting only).
  void ResizeLightList(int32_t width, int32_t height);
  // The light list's tile counts for a render size: a partial tile counts whole.
  static void TileCounts(int32_t width, int32_t height, uint32_t& tilesX, uint32_t& tilesY);

  Platform::Gpu::UnorderedAccessViewPtr GetLightListUAV() const { return m_LightListAccess; }
  const Platform::Gpu::BufferPtr& GetLightBuffer() const { return m_LightBuffer; }
  const Platform::Gpu::Texture3DPtr& GetLightList() const { return m_LightList; }

private:
  void Publish(const std::string& name, const Platform::Gpu::ShaderResourceViewPtr& view) const;

  std::vector<LightRecord> m_Records;
  std::deque<uint32_t> m_FreeSlots;
  Platform::Gpu::BufferPtr m_LightBuffer;
  Platform::Gpu::ShaderResourceViewPtr m_LightBufferView;
  Platform::Gpu::Texture3DPtr m_LightList;
  Platform::Gpu::ShaderResourceViewPtr m_LightListView;
  Platform::Gpu::UnorderedAccessViewPtr m_LightListAccess;
  uint32_t m_UploadedCount = 0;
  bool m_OverflowWarned = false;
  Publisher m_Publisher;
};
}
