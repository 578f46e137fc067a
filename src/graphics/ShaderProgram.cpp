/*
 * Links shader stages into tables keyed by name and moves values through them to the device
 * context. The tables hold pointers straight into the stages' variable records and pending slots,
 * so whatever changes the stage list, or answers a stage's reload or destruction, clears them
 * before anything else uses them. Setters write into the stages' own buffers and slots and mark
 * them dirty; Update adds the globals whose version changed and then lets the stages pass their
 * data to the context. Bind is separate and puts the shaders and input layout in place.
 */
#include "graphics/ShaderProgram.h"

#include "core/GameLog.h"
#include "graphics/GlobalShaderVariables.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/TextureManager.h"
#include "math/Color.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "platform/gpu/DeviceContext.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
using Platform::Gpu::ShaderStage;

// Copies up to `size` bytes into a stage's copy of a variable, never past
// the value (`size`), the variable's declared size or the buffer's end.
// Returns false when the value's size differs from the declaration.
bool CopyIntoStage(Shader& stage, const ShaderVariable& record, const void* bytes, uint32_t size)
{
  // An unknown buffer or an offset past its end also returns false, with nothing copied and the
  // buffer not marked dirty. The offset check also keeps the subtraction below from wrapping
  // around.
  if (record.BufferIndex >= stage.m_ConstantBuffers.size())
    return false;
  ConstantBufferData& buffer = stage.m_ConstantBuffers[record.BufferIndex];
  if (record.StartOffset >= buffer.Data.size())
    return false;
  const size_t room = buffer.Data.size() - record.StartOffset;
  // For example, a 16-byte value for a variable declared with 12 bytes at offset 8 of a 16-byte
  // buffer has room for 8, so 8 bytes are copied and the result is false.
  const size_t copied = std::min<size_t>({size, record.Size, room});
  std::memcpy(buffer.Data.data() + record.StartOffset, bytes, copied);
  buffer.Dirty = true;
  return size == record.Size;
}

void ReportSizeMismatch(const std::string& name, uint32_t valueSize, uint32_t declaredSize)
{
  EH_ERROR("Shader variable \"" + name + "\" is declared with " + std::to_string(declaredSize) +
           " bytes; a value of " + std::to_string(valueSize) +
           " bytes was copied up to the smaller size.");
}

// Takes a view into a slot and marks it for setting.
template <class Slot, class View>
void TakeView(Slot& slot, const View& view)
{
  if (slot.View != view)
    slot.View = view;
  // Marked even when the view is the same, so setting an equal view again still counts as a
  // change.
  slot.Dirty = true;
}

// Bind indexes this list in parallel with its own array of stage pointers, so both must keep the
// same order.
const ShaderStage kGraphicsStages[] = {ShaderStage::Vertex, ShaderStage::Geometry,
                                       ShaderStage::Hull, ShaderStage::Domain, ShaderStage::Pixel};
}

ShaderProgram::ShaderProgram(uint32_t id, VariableTable* globals) : m_Id(id), m_Globals(globals) {}

ShaderProgram::~ShaderProgram()
{
  // A program destroyed before its stages leaves them, so their reloads
  // never reach it.
  LeaveStages();
}

VariableTable* ShaderProgram::Globals() const
{
  if (m_Globals)
    return m_Globals;
  // Looked up at each Link rather than stored, so a program can be created before the engine. With
  // no engine the program still links, just without global connections.
  return GraphicsEngine::Exists() ? &GraphicsEngine::Get().GetGlobalShaderVariables() : nullptr;
}

void ShaderProgram::LeaveStages()
{
  for (Shader* stage : m_Stages)
    stage->RemoveProgram(this);
}

void ShaderProgram::ClearTables()
{
  // The two global lists point into the maps cleared after them, so they must be emptied together
  // with those maps.
  m_GlobalVariables.clear();
  m_GlobalResources.clear();
  m_Variables.clear();
  m_Resources.clear();
  m_UAVs.clear();
}

bool ShaderProgram::SetShaders(Shader* vertex, Shader* geometry, Shader* hull, Shader* domain,
                               Shader* pixel)
{
  m_Valid = false;
  // Must run while m_Stages still holds the old stages; clearing the list first would leave this
  // program registered with them.
  LeaveStages();
  m_Stages.clear();
  ClearTables();
  m_InputLayout = nullptr;

  m_Vertex = vertex;
  m_Geometry = geometry;
  m_Hull = hull;
  m_Domain = domain;
  m_Pixel = pixel;
  m_Compute = nullptr;
  if (!vertex || !pixel)
    return false;

  for (Shader* stage : {vertex, geometry, hull, domain, pixel})
    if (stage)
      m_Stages.push_back(stage);
  bool allValid = true;
  for (Shader* stage : m_Stages)
  {
    // Registration does not stop at the first invalid stage: each one needs to know the program so
    // that its reload can call Relink.
    stage->AddProgram(this);
    allValid = allValid && stage->IsValid();
  }
  if (!allValid)
    return false;

  m_Forward = pixel->m_Flags[0];
  m_Instanced = vertex->m_Flags[1];
  Link();
  m_Valid = true;
  return true;
}

bool ShaderProgram::SetComputeShader(Shader* compute)
{
  m_Valid = false;
  LeaveStages();
  m_Stages.clear();
  ClearTables();
  m_InputLayout = nullptr;
  m_Vertex = m_Geometry = m_Hull = m_Domain = m_Pixel = nullptr;
  m_Compute = compute;
  if (!compute)
    return false;
  m_Stages.push_back(compute);
  compute->AddProgram(this);
  if (!compute->IsValid())
    return false;
  Link();
  m_Valid = true;
  return true;
}

void ShaderProgram::Relink()
{
  m_Valid = false;
  // Done before the validity check, so that a return with an invalid stage leaves no pointers into
  // the stages' former data.
  ClearTables();
  for (Shader* stage : m_Stages)
    if (!stage->IsValid())
      return;
  if (m_Stages.empty())
    return;
  Link();
  m_Valid = true;
}

void ShaderProgram::StageDestroyed(Shader* stage)
{
  // Without one of its stages the program can never link again.
  m_Valid = false;
  ClearTables();
  // The dying stage is taken out before LeaveStages, so RemoveProgram is not called on it. The
  // remaining stages are still told to forget this program.
  m_Stages.erase(std::remove(m_Stages.begin(), m_Stages.end(), stage), m_Stages.end());
  for (Shader** pointer : {&m_Vertex, &m_Geometry, &m_Hull, &m_Domain, &m_Pixel, &m_Compute})
    if (*pointer == stage)
      *pointer = nullptr;
  LeaveStages();
  m_Stages.clear();
  m_InputLayout = nullptr;
}

void ShaderProgram::Link()
{
  // Stages are visited in list order, so occurrence 0 belongs to the earliest stage that declares
  // the name, and the setters check sizes against that one. With only vertex and pixel stages, a
  // name used by both gets Count 2 and Stage {0, 1}: absent stages take no position.
  for (uint32_t s = 0; s < m_Stages.size(); ++s)
    for (auto& variable : m_Stages[s]->m_Variables)
    {
      ProgramVariable& entry = m_Variables[variable.first];
      if (entry.Count >= kMaxProgramStages)
        continue;
      entry.Stage[entry.Count] = s;
      entry.Variable[entry.Count] = &variable.second;
      ++entry.Count;
    }

  for (uint32_t s = 0; s < m_Stages.size(); ++s)
  {
    Shader& stage = *m_Stages[s];
    for (const auto& slot : stage.m_ResourceSlots)
    {
      if (slot.second >= stage.m_PendingViews.size())
        continue;
      ProgramResource& entry = m_Resources[slot.first];
      if (entry.Count >= kMaxProgramStages)
        continue;
      entry.Stage[entry.Count] = s;
      entry.Slot[entry.Count] = &stage.m_PendingViews[slot.second];
      ++entry.Count;
    }
  }

  for (uint32_t s = 0; s < m_Stages.size(); ++s)
  {
    Shader& stage = *m_Stages[s];
    // The first stage to declare a name keeps it; later declarations of the same name are passed
    // over.
    for (const auto& slot : stage.m_UAVSlots)
      if (slot.second < stage.m_PendingUAVs.size() && !m_UAVs.count(slot.first))
        m_UAVs[slot.first] = ProgramUAV{s, &stage.m_PendingUAVs[slot.second]};
  }

  // Names are matched once here, so Update follows pointers instead of searching. A global added
  // to the table later is not connected until the next Link. The stored addresses of map entries
  // stay good because std::map does not move its elements.
  if (VariableTable* globals = Globals())
  {
    for (auto& variable : m_Variables)
      if (GlobalVariable* global = globals->FindVariable(variable.first))
        m_GlobalVariables.emplace_back(&variable.second, global);
    for (auto& resource : m_Resources)
      if (GlobalResource* global = globals->FindResource(resource.first))
        m_GlobalResources.emplace_back(&resource.second, global);
  }

  if (m_Vertex && m_Vertex->m_InputLayout != m_InputLayout)
    m_InputLayout = m_Vertex->m_InputLayout;
}

void ShaderProgram::Bind()
{
  const std::shared_ptr<Platform::Gpu::DeviceContext> context =
    GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  context->IASetInputLayout(m_InputLayout);
  Shader* const graphics[] = {m_Vertex, m_Geometry, m_Hull, m_Domain, m_Pixel};
  for (int i = 0; i < 5; ++i)
  {
    // Absent stages are set to null explicitly, otherwise a geometry or hull shader of the
    // previously bound program would stay active.
    if (graphics[i])
      graphics[i]->Bind(*context);
    else
      context->SetShader(kGraphicsStages[i], nullptr);
  }
  if (m_Compute)
    m_Compute->Bind(*context);
  else
    context->SetShader(ShaderStage::Compute, nullptr);
}

void ShaderProgram::Update()
{
  for (auto& link : m_GlobalVariables)
  {
    ProgramVariable& entry = *link.first;
    const GlobalVariable& global = *link.second;
    // New entries start at version 0, so after a relink a global with any other version is copied
    // again. With the entry at 3 and the global at 5, the value is copied once and both stand at 5
    // until the global changes.
    if (entry.Version == global.Version)
      continue;
    for (int32_t i = 0; i < entry.Count; ++i)
      if (!CopyIntoStage(*m_Stages[entry.Stage[i]], *entry.Variable[i], global.Data.data(),
                         global.Size))
        ReportSizeMismatch(entry.Variable[i]->Name, global.Size, entry.Variable[i]->Size);
    // Advanced even after a size mismatch, so the mismatch is reported once per change of the
    // global and not on every Update.
    entry.Version = global.Version;
  }

  for (auto& link : m_GlobalResources)
  {
    ProgramResource& entry = *link.first;
    const GlobalResource& global = *link.second;
    if (entry.Version == global.Version)
      continue;
    for (int32_t i = 0; i < entry.Count; ++i)
      TakeView(*entry.Slot[i], global.View);
    entry.Version = global.Version;
  }

  const std::shared_ptr<Platform::Gpu::DeviceContext> context =
    GraphicsEngine::Get().GetDeviceContext();
  if (!context)
    return;
  // Comes after both global loops so that values copied there go out in this same call. Without a
  // context they wait in the stages.
  for (Shader* stage : m_Stages)
    stage->Update(*context);
}

void ShaderProgram::Unbind()
{
  for (Shader* stage : m_Stages)
    stage->UnbindResources();
  // Forgetting the version makes the next Update take the global views again. Constant data is not
  // cleared by this, so the variables keep their versions; views set by name have to be set again
  // by the caller.
  for (auto& link : m_GlobalResources)
    link.first->Version = 0;
}

ProgramVariable* ShaderProgram::FindVariable(const std::string& name)
{
  const auto found = m_Variables.find(name);
  // The pointer leads into the program's table and dies when the tables are cleared, so callers
  // must not keep it across a relink or a new set of stages.
  return found == m_Variables.end() ? nullptr : &found->second;
}

void ShaderProgram::WriteOccurrences(ProgramVariable& entry, const void* bytes, uint32_t size)
{
  for (int32_t i = 0; i < entry.Count; ++i)
  {
    const ShaderVariable& record = *entry.Variable[i];
    // Callers have matched the size with the first occurrence, so a mismatch here comes from a
    // later stage that declares the name differently.
    if (!CopyIntoStage(*m_Stages[entry.Stage[i]], record, bytes, size))
      EH_ERROR("Shader variable \"" + record.Name + "\" is declared with " +
               std::to_string(record.Size) + " bytes in one stage and " + std::to_string(size) +
               " in another; the smaller size was written.");
  }
}

void ShaderProgram::SetVariableBytes(ProgramVariable& entry, const void* bytes, uint32_t size)
{
  // A different size is ignored without a report, unlike a mismatch between stages.
  if (entry.Count <= 0 || entry.Variable[0]->Size != size)
    return;
  WriteOccurrences(entry, bytes, size);
}

void ShaderProgram::SetVariable(ProgramVariable& entry, bool value)
{
  if (entry.Count <= 0)
    return;
  // An HLSL bool takes four bytes in a constant buffer; a one-byte
  // declaration takes the bool as it is.
  const uint32_t size = entry.Variable[0]->Size;
  // Widened to a whole 32-bit 0 or 1, because copying four bytes from a one-byte bool would read
  // past it.
  if (size == 4)
  {
    const uint32_t wide = value ? 1u : 0u;
    WriteOccurrences(entry, &wide, 4);
  }
  else if (size == 1)
  {
    const uint8_t narrow = value ? 1u : 0u;
    WriteOccurrences(entry, &narrow, 1);
  }
}

void ShaderProgram::SetVariable(ProgramVariable& entry, float value)
{
  SetVariableBytes(entry, &value, 4);
}

void ShaderProgram::SetVariable(ProgramVariable& entry, const Math::Vector2D& value)
{
  // Components are copied into a plain array, so the bytes written do not depend on how the math
  // class is laid out.
  const float bytes[2] = {value.x, value.y};
  SetVariableBytes(entry, bytes, 8);
}

void ShaderProgram::SetVariable(ProgramVariable& entry, const Math::Vector3D& value)
{
  const float bytes[3] = {value.x, value.y, value.z};
  SetVariableBytes(entry, bytes, 12);
}

void ShaderProgram::SetVariable(ProgramVariable& entry, const Math::Color& value)
{
  const float bytes[4] = {value.r, value.g, value.b, value.a};
  SetVariableBytes(entry, bytes, 16);
}

void ShaderProgram::SetVariableByName(const std::string& name, float value)
{
  if (ProgramVariable* entry = FindVariable(name))
    SetVariable(*entry, value);
}

void ShaderProgram::SetShaderResource(const std::string& name,
                                      const Platform::Gpu::ShaderResourceViewPtr& view)
{
  const auto found = m_Resources.find(name);
  if (found == m_Resources.end())
    return;
  // A view set here on a name that is also global lasts until Update sees a different version of
  // that global and replaces it.
  for (int32_t i = 0; i < found->second.Count; ++i)
    TakeView(*found->second.Slot[i], view);
}

void ShaderProgram::SetTexture(const std::string& name, const Texture& texture)
{
  SetShaderResource(name, texture.GetShaderResourceView());
}

void ShaderProgram::SetUnorderedAccess(const std::string& name,
                                       const Platform::Gpu::UnorderedAccessViewPtr& view)
{
  const auto found = m_UAVs.find(name);
  if (found == m_UAVs.end() || !found->second.Slot)
    return;
  TakeView(*found->second.Slot, view);
}
}
