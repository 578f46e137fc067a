/*
 * Keeps light records in reusable slots, packs the ones that are on for the shaders, and creates
 * the GPU buffer and the per-tile 3D texture they use. A slot from AllocateLight is filled in
 * through GetLight; UploadLights then maps the buffer and lets PackLights write straight into it.
 * Uploading does nothing until CreateLightBuffer has succeeded. Views go to the publisher only at
 * the moment they are created, so the publisher has to be set before the create calls.
 */
#include "graphics/LightManager.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <cmath>
#include <cstring>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

LightRecord LightManager::DefaultLight()
{
  // Value-initialised, so position, padding and the other fields not set below are 0 and no
  // undefined bytes reach the GPU.
  LightRecord light{};
  const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, 0.0f};
  const float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::memcpy(light.Ambient, ambient, sizeof(ambient));
  std::memcpy(light.Diffuse, diffuse, sizeof(diffuse));
  std::memcpy(light.Specular, specular, sizeof(specular));
  light.Range = 100.0f;
  light.Direction[1] = -1.0f;
  // 10 and 30 degrees with 3.14 per 180 degrees.
  light.SpotParameters[0] = 10.0f * 3.14f / 180.0f;
  light.SpotParameters[1] = 30.0f * 3.14f / 180.0f;
  light.SpotParameters[2] = 5.0f;
  light.Attenuation[0] = 1.0f;
  light.Type = 0;
  return light;
}

uint32_t LightManager::AllocateLight()
{
  // A reused slot still holds the values of its former light apart from Type, so the caller must
  // set every field it depends on; only a new slot starts from DefaultLight.
  if (!m_FreeSlots.empty())
  {
    const uint32_t slot = m_FreeSlots.front();
    m_FreeSlots.pop_front();
    return slot;
  }
  // Growing the vector can move the records, so a reference from GetLight must not be kept across
  // this call.
  m_Records.push_back(DefaultLight());
  return static_cast<uint32_t>(m_Records.size() - 1);
}

void LightManager::FreeLight(uint32_t slot)
{
  if (slot >= m_Records.size())
    return;
  m_FreeSlots.push_back(slot);
  m_Records[slot].Type = 0;
}

uint32_t LightManager::PackLights(LightRecord* out, uint32_t capacity)
{
  if (!out || capacity == 0)
    return 0;
  // One record is held back for the closing one: a capacity of 32767 leaves room for 32766 lights,
  // and a capacity of 1 writes the closing record alone.
  const uint32_t limit = capacity - 1;
  uint32_t count = 0;
  bool capped = false;
  for (const LightRecord& record : m_Records)
  {
    if (record.Type == 0)
      continue;
    // Tested after the type check, so exactly `limit` lights followed only by records that are off
    // do not count as capped.
    if (count == limit)
    {
      capped = true;
      break;
    }
    out[count++] = record;
  }
  // `count` is at most capacity - 1 here, so this write stays inside `out`. The default record has
  // Type 0, which no packed light has, and so marks the end of the list.
  out[count] = DefaultLight();
  if (capped && !m_OverflowWarned)
  {
    m_OverflowWarned = true;
    EH_WARNING("More than " + std::to_string(limit) + " lights are on; only the first " +
               std::to_string(limit) + " are lit");
  }
  return count;
}

void LightManager::UploadLights()
{
  // Reset before the early returns, so a skipped upload reports 0 lights instead of the previous
  // count.
  m_UploadedCount = 0;
  if (!m_LightBuffer || !GraphicsEngine::Exists())
    return;
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  Gpu::MappedSubresource mapped;
  if (!context->Map(m_LightBuffer, 0, Gpu::MapType::WriteDiscard, 0, &mapped) || !mapped.pData)
    return;
  // Discard mapping does not keep the old contents, so the lights and their closing record are
  // written anew on each upload.
  m_UploadedCount = PackLights(static_cast<LightRecord*>(mapped.pData), kBufferRecords);
  context->Unmap(m_LightBuffer, 0);
}

void LightManager::Publish(const std::string& name, const Gpu::ShaderResourceViewPtr& view) const
{
  if (m_Publisher)
    m_Publisher(name, view);
}

void LightManager::CreateLightBuffer()
{
  // Dropped first, so a failed creation leaves no buffer behind and UploadLights returns early.
  m_LightBuffer.reset();
  const std::shared_ptr<Gpu::Device> device =
    GraphicsEngine::Exists() ? GraphicsEngine::Get().GetDevice() : nullptr;
  if (device)
  {
    Gpu::BufferDesc desc;
    desc.ByteWidth = kBufferRecords * sizeof(LightRecord);
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::ShaderResource;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    desc.MiscFlags = Gpu::ResourceMisc::BufferStructured;
    desc.StructureByteStride = sizeof(LightRecord);
    m_LightBuffer = device->CreateBuffer(desc, nullptr);
  }
  if (!m_LightBuffer)
    EH_FATAL("Failed To Create Light Buffer");
  m_LightBufferView.reset();
  if (device && m_LightBuffer)
  {
    Gpu::ViewDesc view;
    // A structured buffer has no texel format; the stride in its description gives the element
    // size.
    view.Format = Gpu::Format::Unknown;
    view.ViewDimension = Gpu::ViewDimension::Buffer;
    view.FirstElement = 0;
    view.NumElements = kBufferRecords;
    m_LightBufferView = device->CreateShaderResourceView(m_LightBuffer, &view);
  }
  // Reached after a failure too, in which case the publisher is handed an empty view.
  Publish("sb_lights", m_LightBufferView);
}

void LightManager::TileCounts(int32_t width, int32_t height, uint32_t& tilesX, uint32_t& tilesY)
{
  // 0.0625 is 1/16, the inverse of kTileSize. 1920 x 1080 gives 120 x 68 tiles, as 67.5 rounds up.
  // LightingStage::DispatchSize uses the same arithmetic, so there is one thread group per tile;
  // change both together.
  tilesX =
    static_cast<uint32_t>(std::ceil(static_cast<double>(static_cast<float>(width) * 0.0625f)));
  tilesY =
    static_cast<uint32_t>(std::ceil(static_cast<double>(static_cast<float>(height) * 0.0625f)));
}

void LightManager::CreateLightListBuffer(int32_t width, int32_t height)
{
  uint32_t tilesX = 0;
  uint32_t tilesY = 0;
  TileCounts(width, height, tilesX, tilesY);
  m_LightList.reset();
  const std::shared_ptr<Gpu::Device> device =
    GraphicsEngine::Exists() ? GraphicsEngine::Get().GetDevice() : nullptr;
  if (device)
  {
    Gpu::Texture3DDesc desc;
    desc.Width = tilesX;
    desc.Height = tilesY;
    desc.Depth = kLightsPerTile + 1;
    desc.MipLevels = 0;
    desc.Format = Gpu::Format::R16_UInt;
    desc.Usage = Gpu::Usage::Default;
    desc.BindFlags = Gpu::BindFlag::ShaderResource | Gpu::BindFlag::UnorderedAccess;
    m_LightList = device->CreateTexture3D(desc, nullptr);
  }
  // Its size follows the window (a resolution from the settings file): a
  // size the device refuses leaves the per-tile lighting without its list,
  // and a later resize tries again.
  if (!m_LightList)
    EH_ERROR("Failed To Create 3D Texture Buffer of " + std::to_string(tilesX) + " x " +
             std::to_string(tilesY) + " tiles for a window of " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels; the per-tile lighting lights nothing.");
  m_LightListView.reset();
  m_LightListAccess.reset();
  if (device && m_LightList)
  {
    Gpu::ViewDesc view;
    view.Format = Gpu::Format::R16_UInt;
    view.ViewDimension = Gpu::ViewDimension::Texture3D;
    view.MostDetailedMip = 0;
    view.MipLevels = 1;
    m_LightListView = device->CreateShaderResourceView(m_LightList, &view);
    Gpu::ViewDesc access;
    access.Format = Gpu::Format::R16_UInt;
    access.ViewDimension = Gpu::ViewDimension::Texture3D;
    access.MostDetailedMip = 0;
    access.FirstArraySlice = 0;
    access.ArraySize = 0xFFFFFFFFu;
    m_LightListAccess = device->CreateUnorderedAccessView(m_LightList, &access);
  }
  Publish("t3D_LightList", m_LightListView);
}

void LightManager::ResizeLightList(int32_t width, int32_t height)
{
  // The volume path of the lighting stage never uses the list, so there is nothing to resize for
  // it. The light buffer does not depend on the window size and is left alone.
  if (!GraphicsEngine::Exists() || !GraphicsEngine::Get().IsComputeLighting())
    return;
  // A list whose creation failed earlier is simply created now.
  m_LightListAccess.reset();
  m_LightListView.reset();
  m_LightList.reset();
  CreateLightListBuffer(width, height);
}
}
