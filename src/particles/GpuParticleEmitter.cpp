/*
 * Reads a particle emitter from a particle-system file and runs it on the GPU. Load builds a
 * spawner and a list of attributes, Clone copies them, and Initialize gives an archetype its
 * update shader and any other emitter its buffers. In each Update the spawner runs, Emit uploads
 * the particles gathered by SpawnParticle into the current half of a buffer pair, and the update
 * shader writes the next state into the other half. m_BufferIndex names the half that holds the
 * live state; it flips after the dispatch, so Render draws the newest one.
 */
#include "particles/GpuParticleEmitter.h"

#include "core/GameLog.h"
#include "core/Random.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ShaderManager.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureManager.h"
#include "particles/ParticleAttribute.h"
#include "particles/ParticleRecord.h"
#include "particles/ParticleResources.h"
#include "particles/ParticleSpawner.h"
#include "particles/ParticleUpdateShader.h"
#include "platform/gpu/DeviceContext.h"
#include "reflection/Registrar.h"
#include "reflection/Serializer.h"

#include <algorithm>
#include <cstring>

namespace
{
// Threads of one emission group (the emission shader's group size).
constexpr uint32_t kEmissionGroupSize = 256;
constexpr float kPi = 3.1415927f;

// Where a report of an emitter's reading points: "<file>:<line>: the
// emitter "<name>"".
std::string EmitterAt(Util::Serializer& serializer, const std::string& emitter)
{
  return serializer.fileName + ":" + std::to_string(serializer.ReadLineNumber()) +
         ": the emitter \"" + emitter + "\"";
}

// The report of a name in a particle-system file that names no class of
// the kind expected.
std::string UnknownClassText(Util::Serializer& serializer, const std::string& emitter,
                             const std::string& kind, const std::string& word)
{
  return EmitterAt(serializer, emitter) + " names the " + kind + " \"" + word +
         "\", which is no registered class; the rest of the emitter is skipped";
}

// Accepts ParticleSpawner itself or a class derived from it; a registered class of another kind
// gives nullptr just as an unknown name does. Load relies on this before it casts the new object
// to ParticleSpawner.
const Meta::Data* SpawnerClass(const std::string& name)
{
  const Meta::Data& base = Meta::TypeOf<ParticleSpawner>();
  const Meta::Data* type = Meta::Data::Find(name);
  return type && (type == &base || type->IsDerivedFrom(&base)) ? type : nullptr;
}

// The capacity a "MaxParticles" value asks for: a whole number of digits
// (from 2^40 on taken as 2^40), or -1 for a negative one; false for a value
// that is no whole number.
bool ParseCapacity(const std::string& value, int64_t& capacity)
{
  const bool negative = !value.empty() && value[0] == '-';
  // One leading sign is skipped. An empty string or a lone sign then has no digits left and is
  // refused below.
  const size_t first = negative || (!value.empty() && value[0] == '+') ? 1 : 0;
  if (first == value.size())
    return false;
  uint64_t number = 0;
  for (size_t i = first; i < value.size(); ++i)
  {
    if (value[i] < '0' || value[i] > '9')
      return false;
    // The cap is applied at each digit, so number * 10 stays far below the 64-bit limit however
    // long the text is. Once the cap is reached, further digits leave it there.
    number = std::min<uint64_t>(number * 10 + uint64_t(value[i] - '0'), uint64_t(1) << 40);
  }
  // "-0" counts as 0, while "-5" becomes -1: the caller needs only the sign, as it prints the
  // original text.
  capacity = negative ? (number == 0 ? 0 : -1) : static_cast<int64_t>(number);
  return true;
}

// A name the program does not have is skipped silently, so a shader may leave out constants it
// does not use.
template <class V>
void SetConstant(Graphics::ShaderProgram& program, const char* name, const V& value)
{
  if (Graphics::ProgramVariable* variable = program.FindVariable(name))
    program.SetVariable(*variable, value);
}

// Passes the four bytes of the integer as they are, with no conversion to float on the way.
void SetCount(Graphics::ShaderProgram& program, const char* name, uint32_t value)
{
  if (Graphics::ProgramVariable* variable = program.FindVariable(name))
    program.SetVariableBytes(*variable, &value, sizeof(value));
}

Math::Vector3D AsVector(const Math::Point3D& point)
{
  return Math::Vector3D(point.x, point.y, point.z);
}
}

GpuParticleEmitter::GpuParticleEmitter() = default;
GpuParticleEmitter::~GpuParticleEmitter() = default;

void GpuParticleEmitter::InstallFactory()
{
  ParticleSystem::SetEmitterFactory([] { return std::make_unique<GpuParticleEmitter>(); });
}

// ---- reading --------------------------------------------------------------------------------

void GpuParticleEmitter::Load(Util::Serializer& serializer)
{
  std::string spawnerName = ReadCapacity(serializer);
  // The closing brace has already been consumed, so reading on would run into whatever follows
  // this emitter.
  if (spawnerName == "}")
    return;
  const Meta::Data* spawnerType = SpawnerClass(spawnerName);
  void* spawner = spawnerType ? spawnerType->GetClassInfo()->New() : nullptr;
  if (!spawner)
  {
    // An empty name with a failed stream means the text ran out, which gets its own report. In
    // both cases m_Spawner stays null, which the later methods check for.
    if (spawnerName.empty() && serializer.stream.fail())
      EH_ERROR(EmitterAt(serializer, m_Name) + " ends with the file, before its spawner");
    else
      EH_ERROR(UnknownClassText(serializer, m_Name, "spawner", spawnerName));
    ParticleEmitter::Load(serializer);
    return;
  }
  // The emitter takes ownership before the fields are read, so the object has an owner from here
  // on.
  m_Spawner.reset(static_cast<ParticleSpawner*>(spawner));
  serializer.ReadObject(spawner, *spawnerType);

  std::string name;
  while (serializer.stream >> name && name != "}")
  {
    if (!LoadAttribute(serializer, name))
    {
      // The attributes read before the unknown one, and the spawner, are kept.
      ParticleEmitter::Load(serializer);
      return;
    }
    if (serializer.stream.fail())
      return;
  }
}

// Reads the capacity and returns the word where the spawner's name should stand, which may also be
// "}" or empty at the end of the text. "MaxParticles 500 Foo" sets 500 and returns "Foo".
std::string GpuParticleEmitter::ReadCapacity(Util::Serializer& serializer)
{
  // The word before the capacity is not compared with anything, but a
  // spawner there (or where the value should stand) means the capacity is
  // missing: that word is the spawner's name.
  std::string word;
  serializer.stream >> word;
  const std::string at = EmitterAt(serializer, m_Name);
  if (word == "}")
  {
    EH_ERROR(at + " is empty: it has no MaxParticles value and no spawner");
    return word;
  }
  std::string value;
  // When the first word is already a spawner, nothing more is read, so the stream stands right
  // behind the name, where Load starts reading the spawner's fields.
  if (!SpawnerClass(word))
    serializer.stream >> value;
  if (SpawnerClass(word) || SpawnerClass(value) || value.empty() || value == "}")
  {
    EH_ERROR(at + " has no MaxParticles value before its spawner; it holds the default " +
             std::to_string(m_MaxParticles) + " particles");
    return SpawnerClass(word) ? word : value;
  }

  // ParseCapacity caps huge numbers at 2^40, which is above what 32 bits can hold, so they land in
  // the branch for values over the limit and cannot wrap round in the cast further down.
  constexpr uint32_t kLimit = ParticleResources::kMaxCapacity;
  int64_t capacity = 0;
  if (!ParseCapacity(value, capacity))
    EH_ERROR(at + ": MaxParticles \"" + value + "\" is no whole number; it holds the default " +
             std::to_string(m_MaxParticles) + " particles");
  else if (capacity < 0)
    EH_ERROR(at + ": MaxParticles " + value + " is below 0; it holds the default " +
             std::to_string(m_MaxParticles) + " particles");
  else if (capacity > kLimit)
  {
    EH_ERROR(at + ": MaxParticles " + value + " is more than the " + std::to_string(kLimit) +
             " an emitter may hold; it holds " + std::to_string(kLimit) + " particles");
    m_MaxParticles = kLimit;
  }
  else
  {
    m_MaxParticles = static_cast<uint32_t>(capacity);
    if (m_MaxParticles == 0)
      EH_ERROR(at + ": MaxParticles 0 leaves the emitter no room for particles; it shows nothing");
  }
  std::string spawnerName;
  serializer.stream >> spawnerName;
  return spawnerName;
}

bool GpuParticleEmitter::LoadAttribute(Util::Serializer& serializer, const std::string& name)
{
  // The file gives only the part after the prefix: "Foo" is looked up as "ParticleAttribute_Foo".
  const Meta::Data* type = Meta::Data::Find("ParticleAttribute_" + name);
  void* object = type ? type->GetClassInfo()->New() : nullptr;
  if (!object)
  {
    EH_ERROR(UnknownClassText(serializer, m_Name, "attribute", name));
    return false;
  }
  std::unique_ptr<ParticleAttribute> attribute(static_cast<ParticleAttribute*>(object));
  serializer.ReadObject(object, *type);
  attribute->Attach(this);
  attribute->CutTemplate();
  // Attributes keep the order of the file, and SpawnParticle and Update call them in that order.
  m_Attributes.push_back(std::move(attribute));
  return true;
}

std::unique_ptr<ParticleEmitter> GpuParticleEmitter::Clone() const
{
  auto copy = std::make_unique<GpuParticleEmitter>();
  CopyBaseTo(*copy);
  // The update shader is shared, not copied. A clone keeps the one held at this moment, so a later
  // CreateUpdateShader on the source does not reach it.
  copy->m_UpdateShader = m_UpdateShader;
  if (m_Spawner)
  {
    copy->m_Spawner.reset(m_Spawner->Clone());
    // The copied spawner and attributes must point back at the copy, or they would act on the
    // source emitter. The GPU buffers are not set here; Initialize makes them for the copy.
    copy->m_Spawner->m_Emitter = copy.get();
  }
  for (const auto& attribute : m_Attributes)
  {
    std::unique_ptr<ParticleAttribute> clone(attribute->Clone());
    clone->m_Emitter = copy.get();
    copy->m_Attributes.push_back(std::move(clone));
  }
  return copy;
}

// ---- life -------------------------------------------------------------------------------------

void GpuParticleEmitter::Initialize()
{
  m_EmitShaderName = "EmitParticle";
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  m_RenderProgram = engine.GetShaderManager().GetShaderProgram("ParticleVertex", "ParticleBillGeo",
                                                               "", "", "ParticlePixel");
  m_Material.SetDiffuseTexture("ParticleGlow");
  m_Material.SetDiffuse(Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
  // Load does not set this link itself, so it is made here, before the spawner first runs in
  // Update.
  if (m_Spawner)
    m_Spawner->m_Emitter = this;
  // An archetype is never updated or drawn, so it gets no buffers, only the shader that its clones
  // share. A clone gets buffers of its own and uses the shader handed over by Clone.
  if (m_IsArchetype)
    CreateUpdateShader();
  else
  {
    m_Resources = std::make_unique<ParticleResources>();
    m_Resources->CreateBuffers(m_MaxParticles, Description());
  }
}

std::string GpuParticleEmitter::Description() const
{
  const std::string file = GetSystem() ? GetSystem()->GetPath() : std::string();
  // For file "a" and name "b" this gives: a, emitter "b". Without a system or path only the
  // emitter part remains.
  return (file.empty() ? std::string() : file + ", ") + "emitter \"" + m_Name + "\"";
}

void GpuParticleEmitter::CreateUpdateShader()
{
  m_UpdateShader = std::make_shared<ParticleUpdateShader>(this);
  m_UpdateShader->WatchTemplate();
}

void GpuParticleEmitter::StopSpawning()
{
  if (m_Spawner)
    m_Spawner->Finish();
  m_SpawningDone = true;
}

bool GpuParticleEmitter::HasUsableBuffers() const
{
  return m_Resources && m_Resources->IsUsable();
}

void GpuParticleEmitter::SpawnParticle(const Math::Point3D& position,
                                       const Math::Vector3D& velocity, const Math::Point2D& size,
                                       const Math::Color& color, float life)
{
  // The limit applies to the particles waiting for the next Emit, not to those alive on the GPU.
  // Once the array is full, further ones are dropped without a report.
  if (!m_Resources || m_Resources->NewParticleCount >= m_Resources->Capacity)
    return;
  ParticleRecord particle = {{position.x, position.y, position.z},
                             {velocity.x, velocity.y, velocity.z},
                             {size.x, size.y},
                             {color.r, color.g, color.b, color.a},
                             life,
                             life,
                             Util::RandomFloat(0.0f, kPi)};
  // The attributes run before StartLife is read and the record is stored, so a change they make to
  // the record counts for both.
  for (const auto& attribute : m_Attributes)
    attribute->OnSpawn(particle);
  // Keeps the longest life still to run: with 2 left, a particle of 5 raises it to 5, and one of 1
  // changes nothing.
  if (particle.StartLife > m_LifeLeft)
    m_LifeLeft = particle.StartLife;
  m_Resources->AddNewParticle(particle);
}

uint32_t GpuParticleEmitter::EmissionGroups(uint32_t newParticles)
{
  // Rounds up so that a partly filled group is still dispatched: 256 particles need 1 group, 257
  // need 2, and 0 need none.
  return (newParticles + kEmissionGroupSize - 1) / kEmissionGroupSize;
}

// ---- the GPU side -----------------------------------------------------------------------------

void GpuParticleEmitter::Emit()
{
  if (!m_Resources || m_Resources->NewParticleCount == 0)
    return;
  ParticleResources& resources = *m_Resources;
  Platform::Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  Platform::Gpu::MappedSubresource mapped;
  // If mapping fails, the count is left alone, so the particles stay in the array for the next
  // Emit.
  if (!context.Map(resources.UploadBuffer, 0, Platform::Gpu::MapType::WriteDiscard, 0, &mapped))
    return;
  std::memcpy(mapped.pData, resources.NewParticles.data(),
              resources.NewParticleCount * sizeof(ParticleRecord));
  context.Unmap(resources.UploadBuffer, 0);

  Graphics::ShaderProgram* program =
    Graphics::GraphicsEngine::Get().GetShaderManager().GetComputeProgram(m_EmitShaderName);
  // Without a usable emission shader the new particles wait in the array.
  if (!program || !program->IsValid())
    return;
  program->Bind();
  program->SetShaderResource("sb_NewParticles", resources.UploadView);
  // The new particles go into the half that holds the live state, so the update pass that follows
  // in the same frame reads them as input.
  program->SetUnorderedAccess("sb_ParticleOut", resources.StateUavs[m_BufferIndex]);
  program->SetUnorderedAccess("b_Indirect", resources.IndirectUavs[m_BufferIndex]);
  SetCount(*program, "i_NewParticleCount", resources.NewParticleCount);
  program->Update();
  context.Dispatch(EmissionGroups(resources.NewParticleCount), 1, 1);
  program->Unbind();
  // Cleared only after the dispatch; the early returns above keep the waiting particles.
  resources.NewParticleCount = 0;
}

void GpuParticleEmitter::ReadStatistics()
{
  ParticleResources& resources = *m_Resources;
  Platform::Gpu::DeviceContext& context = *Graphics::GraphicsEngine::Get().GetDeviceContext();
  // Update calls this before the spawner and Emit run, so the figure leaves out the particles
  // added in the same update.
  context.CopyStructureCount(resources.StatisticsBuffer, 0, resources.StateUavs[m_BufferIndex]);
  Platform::Gpu::MappedSubresource mapped;
  if (!context.Map(resources.StatisticsBuffer, 0, Platform::Gpu::MapType::Read, 0, &mapped))
    return;
  uint32_t count = 0;
  std::memcpy(&count, mapped.pData, sizeof(count));
  context.Unmap(resources.StatisticsBuffer, 0);
  m_StatCurrentParticles = count;
  m_StatMaxParticles = std::max(m_StatMaxParticles, count);
}

void GpuParticleEmitter::Update(float dt)
{
  if (m_IsArchetype)
  {
    EH_FATAL("You cannot update an emitter archetype!");
    return;
  }
  // Without its buffers (capacity 0, or a creation the device refused) the
  // emitter can show nothing: it is finished and never simulated.
  if (!HasUsableBuffers())
  {
    m_Finished = true;
    return;
  }
  AgeLife(dt);
  m_EmitterTime += dt;
  if (m_EnableStatTracking)
    ReadStatistics();
  if (m_Spawner)
    m_Spawner->Update(dt);
  // Has to follow the spawner's update, so that the particles it has just made are uploaded and
  // simulated in this frame.
  Emit();

  Graphics::ShaderProgram* program = m_UpdateShader ? m_UpdateShader->m_Program.get() : nullptr;
  // Leaving here skips the flip of the halves, so the next Emit goes on adding to the same one.
  // The emitter's time has advanced all the same.
  if (!program || !program->IsValid())
    return;
  const Math::Point3D position =
    GetSystem() ? GetSystem()->m_Transform.m_Position : Math::Point3D();
  if (m_FirstUpdate)
  {
    // On the first update the previous position equals the present one, so the shader sees no
    // movement instead of a jump from the member's initial value.
    m_PrevPosition = position;
    m_FirstUpdate = false;
  }
  ParticleResources& resources = *m_Resources;
  const uint32_t current = m_BufferIndex;
  // Switches between the two halves: 0 gives 1, and 1 gives 0.
  const uint32_t next = 1 - current;
  // The output half still holds the state from an earlier frame, so it is reset before the shader
  // writes to it.
  resources.ResetForOutput(next);
  program->Bind();
  program->SetUnorderedAccess("sb_ParticleIn", resources.StateUavs[current]);
  program->SetUnorderedAccess("sb_ParticleOut", resources.StateUavs[next]);
  program->SetUnorderedAccess("b_Indirect", resources.IndirectUavs[current]);
  program->SetUnorderedAccess("b_IndirectOut", resources.IndirectUavs[next]);
  SetConstant(*program, "f_dt", dt);
  SetConstant(*program, "f_EmitterTime", m_EmitterTime);
  SetConstant(*program, "f_EmitterPos", AsVector(position));
  SetConstant(*program, "f_EmitterPosPrev", AsVector(m_PrevPosition));
  for (const auto& attribute : m_Attributes)
    attribute->BindConstants(*program);
  SetCount(*program, "i_MaxParticles", resources.Capacity);
  program->Update();
  // The group count comes from the argument buffer of the input half, which Emit also binds, so
  // the CPU need not know how many particles are alive.
  Graphics::GraphicsEngine::Get().GetDeviceContext()->DispatchIndirect(
    resources.IndirectBuffers[current], ParticleResources::kDispatchArgumentsOffset);
  program->Unbind();
  // Flipped only once the dispatch is issued; from here Render, ReadStatistics and the next Emit
  // use the half just written.
  m_BufferIndex = next;
  m_PrevPosition = position;
}

void GpuParticleEmitter::Render()
{
  if (m_IsArchetype)
  {
    EH_FATAL("You cannot render an emitter archetype!");
    return;
  }
  if (!HasUsableBuffers() || !m_RenderProgram || !m_RenderProgram->IsValid())
    return;
  Graphics::GraphicsEngine& engine = Graphics::GraphicsEngine::Get();
  ParticleResources& resources = *m_Resources;
  Graphics::ShaderProgram& program = *m_RenderProgram;
  program.SetShaderResource("sb_Particle", resources.StateViews[m_BufferIndex]);
  // If the texture manager returns no texture, the binding is skipped and the particles are still
  // drawn.
  if (const Graphics::Texture* texture =
        engine.GetTextureManager().GetTexture(m_Material.GetDiffuseTexture()))
    program.SetTexture("t_DiffuseTexture", *texture);
  SetConstant(program, "f2_UVStart", Math::Vector2D(0.0f, 0.0f));
  SetConstant(program, "f2_UVEnd", Math::Vector2D(1.0f, 1.0f));
  program.Bind();
  program.Update();
  // The draw arguments lie in the same buffer as the dispatch arguments, at another offset, and
  // must come from the same half as the particle view bound above.
  engine.GetDeviceContext()->DrawInstancedIndirect(resources.IndirectBuffers[m_BufferIndex],
                                                   ParticleResources::kDrawArgumentsOffset);
  program.Unbind();
}

// ---- registration ------------------------------------------------------------------------------

template <>
void Meta::Register<ParticleEmitter>(Meta::Data& record)
{
  // Emitters belong to their systems: the reflection layer never makes or
  // copies one.
  Meta::Registrar<ParticleEmitter> r(
    record, "ParticleEmitter", Meta::DerivedClassInfoNoConstructors<ParticleEmitter>::Instance());
  r.ValueHandler();
  r.AddMethod("SpawnParticle", &ParticleEmitter::SpawnParticle).SetExpose();
  r.AddProperty(Meta::Property_get_class<ParticleEmitter, ParticleSpawner*>::Create(
                  "Spawner", &ParticleEmitter::GetSpawner))
    .SetExpose();
  // The capacity is marked for serialization, while the statistics below are only exposed, since
  // they describe a running emitter.
  r.AddMember("m_MaxParticles", &ParticleEmitter::m_MaxParticles).SetSerialize();
  r.AddMember("m_StatMaxParticles", &ParticleEmitter::m_StatMaxParticles).SetExpose();
  r.AddMember("m_StatCurrentParticles", &ParticleEmitter::m_StatCurrentParticles).SetExpose();
  r.AddMember("m_EnableStatTracking", &ParticleEmitter::m_EnableStatTracking).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
  // Every particle system read from now on gets this library's emitters.
  GpuParticleEmitter::InstallFactory();
}
