/*
 * Draws Dear ImGui's draw data through the device context. Initialize builds the blend, rasterizer
 * and depth states and keeps the program and a fallback font, so it has to run before the first
 * RenderDrawLists. RenderDrawLists binds those states, settles the font picture through
 * FontTexture, grows the vertex buffer through CreateImGuiBuffer when m_Capacity is too small,
 * then fills and draws one list after another. All lists share that one buffer, whose capacity is
 * kept from frame to frame.
 */
#include "graphics/ImGuiStage.h"

#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "math/Matrix4x4.h"
#include "platform/Image.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <imgui.h>

#include <algorithm>

namespace Graphics
{
namespace Gpu = Platform::Gpu;

void ImGuiStage::Initialize(ShaderProgram* program, const Texture* font)
{
  Gpu::BlendDesc blend;
  blend.AlphaToCoverageEnable = false;
  blend.IndependentBlendEnable = false;
  // Colour is mixed by source alpha: at alpha 0.25 the result is a quarter GUI and three quarters
  // of what was there. The alpha channel just adds both values.
  blend.RenderTarget[0].BlendEnable = true;
  blend.RenderTarget[0].SrcBlend = Gpu::Blend::SrcAlpha;
  blend.RenderTarget[0].DestBlend = Gpu::Blend::InvSrcAlpha;
  blend.RenderTarget[0].BlendOp = Gpu::BlendOp::Add;
  blend.RenderTarget[0].SrcBlendAlpha = Gpu::Blend::One;
  blend.RenderTarget[0].DestBlendAlpha = Gpu::Blend::One;
  blend.RenderTarget[0].BlendOpAlpha = Gpu::BlendOp::Add;
  blend.RenderTarget[0].RenderTargetWriteMask = Gpu::ColorWrite::All;
  m_Block.CreateBlendState(blend);

  Gpu::RasterizerDesc raster;
  raster.FillMode = Gpu::FillMode::Solid;
  raster.CullMode = Gpu::CullMode::None;
  raster.FrontCounterClockwise = true;
  raster.DepthClipEnable = true;
  // Without this the rectangles RenderDrawLists sets for its commands would not clip anything.
  raster.ScissorEnable = true;
  m_Block.CreateRasterizerState(raster);

  Gpu::DepthStencilDesc depth;
  // With depth and stencil off, later commands paint over earlier ones, so submission order alone
  // decides what is on top.
  depth.DepthEnable = false;
  depth.DepthWriteMask = Gpu::DepthWriteMask::Zero;
  depth.StencilEnable = false;
  m_Block.CreateDepthStencilState(depth);

  m_Program = program;
  m_Font = font;
  if (m_Program && m_Font)
    m_Program->SetTexture("t_Font", *m_Font);
}

void ImGuiStage::CreateImGuiBuffer()
{
  // Released first, so that a missing device or a refused size leaves null, which the check below
  // and the loop in RenderDrawLists test.
  m_VertexBuffer = nullptr;
  if (const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice())
  {
    Gpu::BufferDesc desc;
    // Capacity counts vertices of 32 bytes: 6000 of them take 192000 bytes.
    desc.ByteWidth = m_Capacity * sizeof(GuiVertex);
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::VertexBuffer;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    m_VertexBuffer = device->CreateBuffer(desc, nullptr);
  }
  // Its size follows what the GUI draws: a size the device refuses leaves
  // the GUI undrawn, and the next frame that needs the buffer tries again.
  if (!m_VertexBuffer)
  {
    EH_ERROR("Failed To Create Vertex Buffer of the GUI for " + std::to_string(m_Capacity) +
             " vertices; the GUI is not drawn until it can be made.");
    // Zero makes any non-empty list exceed the capacity again, which is what triggers the next
    // attempt.
    m_Capacity = 0;
  }
}

const Texture* ImGuiStage::FontTexture()
{
  if (!ImGui::GetCurrentContext())
    return m_Font;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  // The address of m_Atlas serves as the id, so a match means the atlas still carries the picture
  // uploaded here.
  if (atlas.TexID == &m_Atlas && m_Atlas.View)
    return &m_Atlas;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0)
    return m_Font;
  Platform::Image image;
  // Four bytes per pixel, so 512 x 64 gives 131072 bytes. The vector takes a copy, as the pixels
  // belong to the atlas.
  image.Assign(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
               std::vector<uint8_t>(pixels, pixels + std::size_t(width) * height * 4));
  Texture texture = TextureManager::CreateSingleLevelTexture(image);
  // The atlas id is left as it was, so the next call tries the upload again.
  if (!texture.View)
    return m_Font;
  m_Atlas = texture;
  atlas.SetTexID(&m_Atlas);
  return &m_Atlas;
}

// The lists are indexed; each is written out as plain vertices in index
// order, so that every command draws its element count from its start.
void ImGuiStage::RenderDrawLists(const ImDrawData* data)
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  if (!data || !context)
    return;
  m_Block.Bind();
  const ImVec2 display =
    ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize : data->DisplaySize;
  // Bottom is display.y and top is 0, so y grows downward as in GUI coordinates: y = 0 lands on
  // the upper edge of the target.
  const Math::Matrix4x4 projection =
    Math::MatrixOrthographicOffCenter(0.0f, display.x, display.y, 0.0f, -1.0f, 1.0f);
  const bool valid = m_Program && m_Program->IsValid();
  const Texture* font = FontTexture();
  // Read after FontTexture, which may just have given the atlas a new id.
  const ImTextureID fontId = ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts->TexID : nullptr;
  // The texture the program reads (set at every draw: a reloaded GUI shader
  // relinks the program, which forgets the views set on it before).
  const Texture* bound = font;
  if (valid)
  {
    if (font)
      m_Program->SetTexture("t_Font", *font);
    m_Program->Bind();
    const Math::Matrix4x4 shaderMatrix = Math::MatrixTranspose(projection);
    if (ProgramVariable* variable = m_Program->FindVariable("m_OView"))
      m_Program->SetVariableBytes(*variable, shaderMatrix.Data(), 64);
  }

  // Index counts matter here, not vertex counts, because the lists are written out unindexed: a
  // quad of 4 vertices and 6 indices takes 6 places.
  uint32_t largest = 0;
  for (int i = 0; i < data->CmdListsCount; ++i)
    largest = std::max(largest, static_cast<uint32_t>(data->CmdLists[i]->IdxBuffer.Size));
  if (largest > m_Capacity)
  {
    m_Capacity = largest;
    CreateImGuiBuffer();
  }

  for (int i = 0; i < data->CmdListsCount && m_VertexBuffer; ++i)
  {
    const ImDrawList& list = *data->CmdLists[i];
    Gpu::MappedSubresource mapped;
    // Each list is written from the start of the buffer. The discarding map gives it fresh
    // storage, so draws already issued for the list before keep their vertices.
    if (!context->Map(m_VertexBuffer, 0, Gpu::MapType::WriteDiscard, 0, &mapped))
      break;
    GuiVertex* out = static_cast<GuiVertex*>(mapped.pData);
    for (int command = 0; command < list.CmdBuffer.Size; ++command)
    {
      const ImDrawCmd& cmd = list.CmdBuffer[command];
      for (unsigned e = 0; e < cmd.ElemCount; ++e)
      {
        // Indices count from the command's own VtxOffset: offset 100 and index 3 read vertex 103.
        // The result goes to IdxOffset + e, where the Draw below looks for it.
        const ImDrawVert& v = list.VtxBuffer[static_cast<int>(
          cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + e)])];
        GuiVertex& g = out[cmd.IdxOffset + e];
        g.Position[0] = v.pos.x;
        g.Position[1] = v.pos.y;
        g.Uv[0] = v.uv.x;
        g.Uv[1] = v.uv.y;
        // The colour is unpacked from the lowest byte up: 0xFF000080 becomes 128 / 255, 0, 0 and
        // 1.
        for (int c = 0; c < 4; ++c)
          g.Color[c] = static_cast<float>((v.col >> (8 * c)) & 0xFF) / 255.0f;
      }
    }
    context->Unmap(m_VertexBuffer, 0);
    const uint32_t stride = sizeof(GuiVertex);
    const uint32_t offset = 0;
    context->IASetVertexBuffers(0, 1, &m_VertexBuffer, &stride, &offset);
    if (valid)
      m_Program->Update();
    for (int command = 0; command < list.CmdBuffer.Size; ++command)
    {
      const ImDrawCmd& cmd = list.CmdBuffer[command];
      // A command with a callback runs it in place of a draw, so its clip rectangle and texture
      // are not applied.
      if (cmd.UserCallback)
      {
        cmd.UserCallback(&list, &cmd);
        continue;
      }
      // ClipRect holds left, top, right and bottom. Subtracting DisplayPos moves them to the
      // target's origin: a left edge of 150 with DisplayPos.x 100 becomes 50.
      const Gpu::Rect clip{static_cast<int32_t>(cmd.ClipRect.x - data->DisplayPos.x),
                           static_cast<int32_t>(cmd.ClipRect.y - data->DisplayPos.y),
                           static_cast<int32_t>(cmd.ClipRect.z - data->DisplayPos.x),
                           static_cast<int32_t>(cmd.ClipRect.w - data->DisplayPos.y)};
      context->RSSetScissorRects(1, &clip);
      // A null id or the atlas's own id selects the font picture, even when that is the fallback
      // from Initialize. Any other id must point to a live Texture, since it is cast without a
      // check.
      const Texture* texture = cmd.TextureId && cmd.TextureId != fontId
                                 ? static_cast<const Texture*>(cmd.TextureId)
                                 : font;
      // The texture is switched when it differs from the last one set; that carries over from one
      // list to the next.
      if (valid && texture && texture != bound)
      {
        m_Program->SetTexture("t_Font", *texture);
        m_Program->Update();
        bound = texture;
      }
      if (valid)
        context->Draw(cmd.ElemCount, cmd.IdxOffset);
    }
  }
  // Reached after a failed map too, so the last clip rectangle and the program do not stay bound
  // for later drawing.
  context->RSSetScissorRects(0, nullptr);
  if (valid)
    m_Program->Unbind();
}
}
