/*
 * Takes one shader stage from source text to a device object with its buffers and slots, and does
 * so again when its files change. Reload drives this: it clears the old reflection, withdraws the
 * include registrations, compiles, and then tells the programs and the listener. CompileSteps ends
 * in Reflect, which builds the slot arrays that the later calls work on. Bind sets the shader,
 * constant buffers and samplers, while Update uploads changed constants and sets the views. Values
 * wait in CPU-side copies with dirty flags until Update takes them over.
 */
#include "graphics/Shader.h"

#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "engine/FileWatcher.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ShaderIncludeList.h"
#include "graphics/ShaderPreprocessor.h"
#include "platform/StopSignal.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/DeviceContext.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Graphics
{
namespace
{
using Platform::Gpu::ShaderStage;

// Fixes the stage at compile time and offers the context's calls as plain functions of one
// signature for every stage. Shader can then work through a table of pointers chosen once per
// compilation, without a switch at each call.
template <ShaderStage Stage>
struct StageTable
{
  static void SetShader(Gpu::DeviceContext& context, const Gpu::ShaderPtr& shader)
  {
    context.SetShader(Stage, shader);
  }
  static void SetConstantBuffers(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                                 const Gpu::BufferPtr* buffers)
  {
    context.SetConstantBuffers(Stage, start, count, buffers);
  }
  static void SetSamplers(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                          const Gpu::SamplerStatePtr* samplers)
  {
    context.SetSamplers(Stage, start, count, samplers);
  }
  static void SetShaderResources(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                                 const Gpu::ShaderResourceViewPtr* views)
  {
    context.SetShaderResources(Stage, start, count, views);
  }
  static Gpu::ShaderPtr Create(Gpu::Device& device,
                               const std::shared_ptr<const Platform::ShaderBytecode>& code)
  {
    return device.CreateShader(Stage, code);
  }
  // The order is positional and must match the members of ShaderStageFunctions.
  static constexpr ShaderStageFunctions kFunctions = {SetShader, SetConstantBuffers, SetSamplers,
                                                      SetShaderResources, Create};
};

// StageFunctions indexes this array with the numeric value of a ShaderType, so the entries must
// stand in the order of that enumeration; a new stage needs its entry at its own value.
const ShaderStageFunctions kStageTables[] = {
  StageTable<ShaderStage::Vertex>::kFunctions, StageTable<ShaderStage::Geometry>::kFunctions,
  StageTable<ShaderStage::Hull>::kFunctions,   StageTable<ShaderStage::Domain>::kFunctions,
  StageTable<ShaderStage::Pixel>::kFunctions,  StageTable<ShaderStage::Compute>::kFunctions,
};

// While it lives, the preprocessor collects its reports without printing
// them.
class ReportsCollected
{
public:
  explicit ReportsCollected(ShaderPreprocessor& preprocessor)
    : m_Preprocessor(preprocessor), m_Printing(preprocessor.m_PrintReports)
  {
    m_Preprocessor.m_PrintReports = false;
  }
  // Restores the value found at construction and not simply true, so a preprocessor that was
  // already silent stays silent. Being a destructor, it covers each way out of Compile.
  ~ReportsCollected() { m_Preprocessor.m_PrintReports = m_Printing; }
  ReportsCollected(const ReportsCollected&) = delete;
  ReportsCollected& operator=(const ReportsCollected&) = delete;

private:
  ShaderPreprocessor& m_Preprocessor;
  const bool m_Printing;
};

// The file name without folders and extension, lower case.
std::string NameOfPath(const std::string& path)
{
  // Both kinds of slash separate folders, and only the last extension is cut:
  // "Shaders/Mesh.VS.hlsl" gives "mesh.vs".
  const size_t separator = path.find_last_of("/\\");
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Input-element format of a signature parameter, by its component mask and type.
Gpu::Format ElementFormat(uint8_t mask, Platform::RegisterComponentType type)
{
  using F = Gpu::Format;
  using T = Platform::RegisterComponentType;
  // The highest component in the mask decides, with x, y, z and w as bits 1, 2, 4 and 8. Mask 7
  // (x, y, z) gives column 2, the three-component formats; mask 5 (x and z) gives the same column,
  // because z is its highest bit.
  int column;
  if (mask == 1)
    column = 0;
  else if (mask <= 3)
    column = 1;
  else if (mask <= 7)
    column = 2;
  else if (mask <= 15)
    column = 3;
  else
    return F::Unknown;
  static const F kUInt[] = {F::R32_UInt, F::R32G32_UInt, F::R32G32B32_UInt, F::R32G32B32A32_UInt};
  static const F kSInt[] = {F::R32_SInt, F::R32G32_SInt, F::R32G32B32_SInt, F::R32G32B32A32_SInt};
  static const F kFloat[] = {F::R32_Float, F::R32G32_Float, F::R32G32B32_Float,
                             F::R32G32B32A32_Float};
  switch (type)
  {
  case T::UInt32: return kUInt[column];
  case T::SInt32: return kSInt[column];
  case T::Float32: return kFloat[column];
  default: return F::Unknown;
  }
}
}

// Null stands for a type outside the table. CompileSteps and PlanCompile rely on this to refuse a
// description with a bad stage, so the range check has to come before the indexing.
const ShaderStageFunctions* StageFunctions(ShaderType type)
{
  const int index = static_cast<int>(type);
  if (index < 0 || index >= static_cast<int>(sizeof(kStageTables) / sizeof(kStageTables[0])))
    return nullptr;
  return &kStageTables[index];
}

std::string Shader::SourceNameOf(const std::string& path)
{
  const std::string& data = Util::File::GetDataDirectory();
  // With the data directory "Data/", the path "Data/Shaders/a.hlsl" becomes "Shaders/a.hlsl". The
  // comparison is exact, so a path spelled with other case or slashes stays whole, as does one
  // equal to the directory itself.
  if (!data.empty() && path.size() > data.size() && path.compare(0, data.size(), data) == 0)
    return path.substr(data.size());
  return path;
}

Shader::Shader(const std::string& path)
  : m_Path(path), m_Name(NameOfPath(path)), m_SourceName(SourceNameOf(path))
{
  // The callback holds a bare this, which is why the destructor has to remove the file from the
  // watcher. The constructor does not call Reload itself; compiling is left to the callback.
  FileWatcher::Get().AddFile(m_Path, false,
                             [this](const std::string& changed) { Reload(changed); });
}

// The marker only selects this overload. There is no file to watch, so the stage compiles at once,
// and the given name serves in reports as well.
Shader::Shader(const std::string& source, FromMemory marker, const std::string& name)
  : m_FromMemory(true), m_Source(source), m_Name(name), m_SourceName(name)
{
  (void)marker;
  Reload("");
}

Shader::~Shader()
{
  // Programs still built on the stage forget it.
  const std::vector<ShaderProgramBase*> programs = m_Programs;
  // The list is copied and emptied first, so a program that answers StageDestroyed by calling
  // RemoveProgram does not alter the list being walked.
  m_Programs.clear();
  for (ShaderProgramBase* program : programs)
    program->StageDestroyed(this);
  // A destroyed stage must not be reached by later changes of its files.
  WithdrawIncludes();
  // The watcher may already be gone when the program shuts down, hence the question before Get.
  if (!m_FromMemory && FileWatcher::Exists())
    FileWatcher::Get().RemoveFile(m_Path);
  ClearConstantBuffers();
}

void Shader::RemoveProgram(ShaderProgramBase* program)
{
  m_Programs.erase(std::remove(m_Programs.begin(), m_Programs.end(), program), m_Programs.end());
}

// Wraps CompileSteps with the reporting. A stage from memory returns its result directly and
// leaves the preprocessor's printing as it is set; a file stage silences the printing and logs the
// collected text once.
bool Shader::Compile()
{
  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  // Cleared first, so that the text read after a failure belongs to this compilation. It also
  // stays empty when the file could not be read, as that step ends before the preprocessor runs,
  // and then nothing is logged below.
  preprocessor.m_LastReport.clear();
  if (m_FromMemory)
    return CompileSteps();

  // The messages of a failing file stage go to the log as one report: the
  // game goes on without the stage, so the log is where the user learns why
  // its programs draw nothing.  The report site counts repeats (a file
  // saved again with the same error) and logs each new failure whole.
  const ReportsCollected collected(preprocessor);
  if (CompileSteps())
    return true;
  std::string report = preprocessor.m_LastReport;
  while (!report.empty() && report.back() == '\n')
    report.pop_back();
  // A compilation that a stop signal cut short is no failure of the stage:
  // the game ends without it.
  if (!report.empty() && !Platform::StopSignal::Pending())
    EH_ERROR("The shader stage \"" + m_SourceName +
             "\" failed, so the programs that use it draw nothing until it compiles again:\n" +
             report);
  return false;
}

// Runs the steps in order and sets m_Valid to false at the first that fails. Reflect appends to
// its arrays, so ClearReflection must have run before, as it does in Reload.
bool Shader::CompileSteps()
{
  std::string text;
  if (m_FromMemory)
    text = m_Source;
  else
  {
    Util::ReadFailure failure;
    if (!Util::ReadTextFile(m_Path, text, &failure))
    {
      // A file that went away is no stage any more; one that is there but
      // cannot be read is named with the reason.
      if (!failure.Missing())
        EH_ERROR(Util::CannotRead("shader stage", m_Path, failure) +
                 "; the stage is left out, so the programs that use it draw nothing until it "
                 "can be read again.");
      m_Valid = false;
      return false;
    }
  }

  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  std::string preprocessed;
  ShaderDescription description;
  if (!preprocessor.Preprocess(m_SourceName, text, preprocessed, description))
  {
    m_Valid = false;
    return false;
  }

  // The stage table is indexed only with a stage it has.
  // The preprocessor reports a description without a stage type; "Type
  // Flag" passes it as a stage that does not exist, which is refused here.
  m_Type = description.Type;
  m_StageFunctions = StageFunctions(m_Type);
  if (!m_StageFunctions)
  {
    const std::string type = std::to_string(static_cast<int>(m_Type));
    EH_ERROR("The shader stage \"" + m_SourceName +
             "\" names no stage its description can have (type " + type +
             "); the stage is left out." + Util::PlaceText(m_SourceName));
    m_Valid = false;
    return false;
  }
  m_EntryPoint = description.EntryPoint;

  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();
  // Made before Reflect, which looks these entries up by name to put each state into the slot the
  // compiled code uses.
  m_Samplers.resize(description.Samplers.size());
  for (size_t i = 0; i < description.Samplers.size(); ++i)
  {
    m_Samplers[i].State =
      device ? device->CreateSamplerState(description.Samplers[i].Desc) : nullptr;
    m_Samplers[i].Name = description.Samplers[i].Name;
    // A description the device refuses (a value out of its range) leaves
    // the sampler unbound: the stage samples with the default settings.
    if (device && !m_Samplers[i].State)
      EH_ERROR("The device made no sampler state \"" + m_Samplers[i].Name +
               "\" of the shader stage \"" + m_SourceName + "\" (" + device->GetLastError() +
               "); the stage samples with the default settings there.");
  }

  // Dropped before compiling, so a failure does not leave the previous bytecode behind as if it
  // belonged to the new source.
  m_Code.reset();
  std::shared_ptr<const Platform::ShaderBytecode> code;
  const bool compiled =
    preprocessor.Compile(preprocessed, m_SourceName, m_EntryPoint, m_Type, code);
  // The include files this compilation opened, also when it failed, so that
  // fixing a broken include file recompiles the stage.
  m_Includes = preprocessor.m_IncludedFiles;
  ShaderIncludeTable& includes = GraphicsEngine::Get().GetShaderIncludes();
  if (!compiled)
  {
    for (const std::string& path : m_Includes)
      includes.AddShaderInclude(path, this);
    m_Valid = false;
    return false;
  }
  m_Code = code;

  // The same paths stay in m_Includes, from which WithdrawIncludes later undoes these
  // registrations; the two must name the same files.
  for (const std::string& path : m_Includes)
    includes.AddShaderInclude(path, this);

  // The device refuses code that its own compiler does not take (a stage the
  // front end passed): the stage is left out like one that does not compile.
  // Without a device (the compiler alone) the stage has its code and
  // reflection but no object on a device.
  m_Shader = device ? m_StageFunctions->Create(*device, m_Code) : nullptr;
  if (device && !m_Shader)
  {
    EH_ERROR("The device made no shader of the stage \"" + m_SourceName +
             "\"; the programs that use it draw nothing until it is mended:\n" +
             device->GetLastError());
    m_Valid = false;
    return false;
  }

  const Platform::ShaderReflection* reflection = nullptr;
  if (!preprocessor.Reflect(m_SourceName, m_Code, &reflection))
  {
    m_Valid = false;
    return false;
  }
  // Taken over only after compiling and fetching the reflection have worked; a failure before this
  // point leaves the flags of the previous success.
  m_Flags = description.Flags;
  m_Valid = Reflect(*reflection);
  return m_Valid;
}

// Does the reading and preprocessing of a compilation and stops short of compiling, touching no
// member of a stage. A false result leaves the request as it was.
bool Shader::PlanCompile(const std::string& path, CompileRequest& request)
{
  std::string text;
  if (!Util::ReadTextFile(path, text))
    return false;
  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  const std::string name = SourceNameOf(path);
  std::string preprocessed;
  ShaderDescription description;
  // Silent around the preprocessing alone: a broken file yields false here, and Compile reports it
  // when the stage itself is built.
  preprocessor.m_Quiet = true;
  const bool preprocessedWell = preprocessor.Preprocess(name, text, preprocessed, description);
  preprocessor.m_Quiet = false;
  if (!preprocessedWell || !StageFunctions(description.Type))
    return false;
  // Uses the same four values that CompileSteps hands to Compile: the preprocessed text, the
  // source name, the entry point and the type.
  request = preprocessor.MakeRequest(preprocessed, name, description.EntryPoint, description.Type);
  return true;
}

// The path is ignored, since a change in an include file or in the stage's own file calls for the
// same full rebuild. The old includes must be withdrawn before Compile, which overwrites
// m_Includes and with it the record of what was registered.
void Shader::Reload(const std::string& path)
{
  (void)path;
  ClearReflection();
  WithdrawIncludes();
  Compile();
  // Walks a copy, because relinking may add or remove programs. It also runs after a failed
  // compilation, so the programs learn that the stage is no longer usable.
  const std::vector<ShaderProgramBase*> programs = m_Programs;
  for (ShaderProgramBase* program : programs)
    program->Relink();
  // A copy: the listener may replace itself.
  if (m_OnReload)
  {
    const std::function<void(Shader&)> listener = m_OnReload;
    listener(*this);
  }
}

void Shader::WithdrawIncludes()
{
  // Without the engine there is no include table to withdraw from, and asking for it here would be
  // wrong during shutdown.
  if (m_Includes.empty() || !GraphicsEngine::Exists())
    return;
  ShaderIncludeTable& includes = GraphicsEngine::Get().GetShaderIncludes();
  for (const std::string& include : m_Includes)
    includes.RemoveShaderInclude(include, this);
  m_Includes.clear();
}

void Shader::ClearConstantBuffers()
{
  m_ConstantBuffers.clear();
}

void Shader::ClearReflection()
{
  m_BufferCount = 0;
  ClearConstantBuffers();
  m_Buffers.clear();
  m_Samplers.clear();
  m_BoundSamplers.clear();
  m_PendingViews.clear();
  m_BoundViews.clear();
  m_PendingUAVs.clear();
  m_BoundUAVs.clear();
  // The elements point into the strings of m_InputSemantics, so the two are cleared together.
  m_InputElements.clear();
  m_InputSemantics.clear();
  m_ResourceSlots.clear();
  m_UAVSlots.clear();
  m_Variables.clear();
}

bool Shader::Reflect(const Platform::ShaderReflection& reflection)
{
  using Platform::ShaderInputType;
  const std::shared_ptr<Gpu::Device> device = GraphicsEngine::Get().GetDevice();

  // Input elements, one per input parameter, all in slot 0 one after another.
  m_InputSemantics.reserve(reflection.InputParameters.size());
  // All names are stored before the first c_str() is taken below. Were both done in one growing
  // loop, a reallocation could move the strings and leave the earlier elements with dangling
  // names.
  for (const Platform::SignatureParameter& parameter : reflection.InputParameters)
    m_InputSemantics.push_back(parameter.SemanticName);
  for (size_t i = 0; i < reflection.InputParameters.size(); ++i)
  {
    const Platform::SignatureParameter& parameter = reflection.InputParameters[i];
    Gpu::InputElementDesc element;
    element.SemanticName = m_InputSemantics[i].c_str();
    element.SemanticIndex = parameter.SemanticIndex;
    element.Format = ElementFormat(parameter.Mask, parameter.ComponentType);
    element.InputSlot = 0;
    element.AlignedByteOffset = Gpu::kAppendAligned;
    element.InputSlotClass = Gpu::InputClassification::PerVertex;
    element.InstanceDataStepRate = 0;
    m_InputElements.push_back(element);
  }
  // The other stages fill m_InputElements too, but only a vertex stage gets a layout. The device
  // matches it against the bytecode, so m_Code has to be set before Reflect runs.
  if (m_Type == ShaderType::Vertex)
  {
    m_InputLayout =
      device ? device->CreateInputLayout(m_InputElements.data(),
                                         static_cast<uint32_t>(m_InputElements.size()), *m_Code)
             : nullptr;
    if (device && !m_InputLayout)
    {
      // An input the vertex stage cannot be fed (a format vertex input
      // cannot read) leaves the stage out.
      EH_ERROR("The device made no input layout of the vertex stage \"" + m_SourceName +
               "\"; the programs that use it draw nothing until it is mended:\n" +
               device->GetLastError());
      return false;
    }
  }

  for (const Platform::ConstantBufferDesc& buffer : reflection.ConstantBuffers)
  {
    ConstantBufferData data;
    data.Size = buffer.Size;
    data.VariableCount = static_cast<uint32_t>(buffer.Variables.size());
    // The CPU copy starts as zeroes and is uploaded by Update once its Dirty flag is set.
    data.Data.assign(buffer.Size, 0);
    data.Name = buffer.Name;
    data.Dirty = false;
    ++m_BufferCount;
    for (const Platform::ShaderVariableDesc& variable : buffer.Variables)
    {
      ShaderVariable entry;
      // The count was already raised, so one less is the index this buffer takes in m_Buffers and
      // m_ConstantBuffers.
      entry.BufferIndex = m_BufferCount - 1;
      entry.Size = variable.Size;
      entry.StartOffset = variable.StartOffset;
      entry.Type = variable.Type;
      entry.Name = variable.Name;
      // Variables share one map across the buffers; if two buffers have a variable of the same
      // name, the later buffer's entry stays.
      m_Variables[variable.Name] = entry;
    }
    Gpu::BufferDesc desc;
    // Gives a multiple of 16 that is larger than Size: 20 becomes 32, and 64 becomes 80. The copy
    // of Size bytes in Update therefore fits.
    desc.ByteWidth = buffer.Size / 16 * 16 + 16;
    // Dynamic usage with CPU write access is what lets Update map the buffer with WriteDiscard.
    desc.Usage = Gpu::Usage::Dynamic;
    desc.BindFlags = Gpu::BindFlag::ConstantBuffer;
    desc.CPUAccessFlags = Gpu::CpuAccess::Write;
    // Without a device a null is pushed, so that this array keeps the same indices as
    // m_ConstantBuffers.
    m_Buffers.push_back(device ? device->CreateBuffer(desc, nullptr) : nullptr);
    m_ConstantBuffers.push_back(std::move(data));
  }

  // A slot is the position of a binding among those of its kind: with a sampler, texture A and
  // texture B in this order, B gets view slot 1. Bind and Update set their arrays from slot 0, so
  // the shader's registers of a kind must run from 0 without gaps in the reflected order.
  for (const Platform::ShaderInputBindDesc& binding : reflection.BoundResources)
  {
    switch (binding.Type)
    {
    case ShaderInputType::Sampler: {
      const auto sampler =
        std::find_if(m_Samplers.begin(), m_Samplers.end(),
                     [&](const SamplerEntry& entry) { return entry.Name == binding.Name; });
      // A sampler the description does not name still takes a null entry; skipping it would shift
      // the samplers after it.
      m_BoundSamplers.push_back(sampler == m_Samplers.end() ? nullptr : sampler->State);
      break;
    }
    case ShaderInputType::Texture:
    case ShaderInputType::Structured:
    case ShaderInputType::ByteAddress:
      m_BoundViews.push_back(nullptr);
      m_PendingViews.push_back(PendingView());
      m_ResourceSlots[binding.Name] = static_cast<uint32_t>(m_PendingViews.size() - 1);
      break;
    case ShaderInputType::UavRwTyped:
    case ShaderInputType::UavRwStructured:
    case ShaderInputType::UavRwByteAddress:
    case ShaderInputType::UavAppendStructured:
    case ShaderInputType::UavConsumeStructured:
    case ShaderInputType::UavRwStructuredWithCounter:
      m_BoundUAVs.push_back(nullptr);
      m_PendingUAVs.push_back(PendingUAV());
      m_UAVSlots[binding.Name] = static_cast<uint32_t>(m_PendingUAVs.size() - 1);
      break;
    // Constant buffers were made from their own list above and take no slot here.
    case ShaderInputType::CBuffer:
    case ShaderInputType::TBuffer: break;
    }
  }
  return true;
}

// Sets what stays the same between draws. The views are left to Update, which has to follow before
// a draw that reads them.
void Shader::Bind(Gpu::DeviceContext& context)
{
  if (!m_StageFunctions)
    return;
  m_StageFunctions->SetShader(context, m_Shader);
  if (!m_Buffers.empty())
    m_StageFunctions->SetConstantBuffers(context, 0, static_cast<uint32_t>(m_Buffers.size()),
                                         m_Buffers.data());
  if (!m_BoundSamplers.empty())
    m_StageFunctions->SetSamplers(context, 0, static_cast<uint32_t>(m_BoundSamplers.size()),
                                  m_BoundSamplers.data());
}

void Shader::Update(Gpu::DeviceContext& context)
{
  if (!m_StageFunctions)
    return;
  for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
  {
    ConstantBufferData& buffer = m_ConstantBuffers[i];
    if (!buffer.Dirty)
      continue;
    buffer.Dirty = false;
    Gpu::MappedSubresource mapped;
    if (m_Buffers[i] && context.Map(m_Buffers[i], 0, Gpu::MapType::WriteDiscard, 0, &mapped))
    {
      // WriteDiscard gives memory with undefined contents, so the whole copy is written even when
      // a single variable changed.
      std::memcpy(mapped.pData, buffer.Data.data(), buffer.Size);
      context.Unmap(m_Buffers[i], 0);
    }
  }
  for (size_t i = 0; i < m_PendingViews.size(); ++i)
  {
    PendingView& pending = m_PendingViews[i];
    if (!pending.Dirty)
      continue;
    pending.Dirty = false;
    if (pending.View != m_BoundViews[i])
      m_BoundViews[i] = pending.View;
  }
  // The full array is set even when no view changed, as another stage object may have used the
  // same slots since.
  if (!m_BoundViews.empty())
    m_StageFunctions->SetShaderResources(context, 0, static_cast<uint32_t>(m_BoundViews.size()),
                                         m_BoundViews.data());

  std::vector<uint32_t> counts;
  counts.reserve(m_PendingUAVs.size());
  for (size_t i = 0; i < m_PendingUAVs.size(); ++i)
  {
    PendingUAV& pending = m_PendingUAVs[i];
    // Collected before the dirty check, because the call below reads one count for each view in
    // the array, changed or not.
    counts.push_back(pending.InitialCount);
    if (!pending.Dirty)
      continue;
    pending.Dirty = false;
    if (pending.View != m_BoundUAVs[i])
      m_BoundUAVs[i] = pending.View;
  }
  // Unordered-access views go to the shared slots, whatever the stage.
  if (!m_BoundUAVs.empty())
    context.CSSetUnorderedAccessViews(0, static_cast<uint32_t>(m_BoundUAVs.size()),
                                      m_BoundUAVs.data(), counts.data());
}

// Takes the stage's views off the context, so that their resources can be bound for another use,
// such as drawing into them. The pending entries keep their views.
void Shader::UnbindResources()
{
  const std::shared_ptr<Gpu::DeviceContext> context = GraphicsEngine::Get().GetDeviceContext();
  // Marked dirty so that the next Update copies the pending views back into the bound array
  // emptied below.
  for (PendingView& pending : m_PendingViews)
    pending.Dirty = true;
  for (Gpu::ShaderResourceViewPtr& view : m_BoundViews)
    view = nullptr;
  // The array of nulls has the length that Update sets, so it clears exactly those slots.
  if (context && m_StageFunctions && !m_BoundViews.empty())
    m_StageFunctions->SetShaderResources(*context, 0, static_cast<uint32_t>(m_BoundViews.size()),
                                         m_BoundViews.data());
  for (PendingUAV& pending : m_PendingUAVs)
    pending.Dirty = true;
  for (Gpu::UnorderedAccessViewPtr& view : m_BoundUAVs)
    view = nullptr;
  if (context && !m_BoundUAVs.empty())
    context->CSSetUnorderedAccessViews(0, static_cast<uint32_t>(m_BoundUAVs.size()),
                                       m_BoundUAVs.data(), nullptr);
}
}
