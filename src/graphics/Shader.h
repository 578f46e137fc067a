#pragma once
#include "graphics/ShaderCompileAhead.h"
#include "graphics/ShaderDescription.h"
#include "platform/gpu/GpuObjects.h"
#include "platform/shader/ShaderBytecode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
namespace Gpu
{
class Device;
class DeviceContext;
}
}

namespace Graphics
{
namespace Gpu = Platform::Gpu;

// The operations of one pipeline stage on the context and the device.
struct ShaderStageFunctions
{
  void (*SetShader)(Gpu::DeviceContext& context, const Gpu::ShaderPtr& shader);
  void (*SetConstantBuffers)(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                             const Gpu::BufferPtr* buffers);
  void (*SetSamplers)(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                      const Gpu::SamplerStatePtr* samplers);
  void (*SetShaderResources)(Gpu::DeviceContext& context, uint32_t start, uint32_t count,
                             const Gpu::ShaderResourceViewPtr* views);
  Gpu::ShaderPtr (*Create)(Gpu::Device& device,
                           const std::shared_ptr<const Platform::ShaderBytecode>& code);
};

// The table of a stage; null for stages outside Vertex to Compute.
const ShaderStageFunctions* StageFunctions(ShaderType type);

class Shader;

// What a linked shader program offers its stages: stages relink the programs
// built on them after they recompile.
class ShaderProgramBase
{
public:
  virtual ~ShaderProgramBase() = default;
  // Links again when every stage is valid.
  virtual void Relink() = 0;
  // The stage is being destroyed while the program is registered with it:
  // the program must not reach it again.
  virtual void StageDestroyed(Shader* stage) { (void)stage; }
};

// One constant buffer of a stage: the CPU copy that writers fill by name and
// the stage uploads when it changed.
struct ConstantBufferData
{
  uint32_t Size = 0;
  uint32_t VariableCount = 0;
  std::vector<uint8_t> Data;
  std::string Name;
  bool Dirty = false;
};

// Where a constant-buffer variable lives.
struct ShaderVariable
{
  uint32_t BufferIndex = 0;
  uint32_t Size = 0;
  uint32_t StartOffset = 0;
  Platform::ShaderTypeDesc Type;
  std::string Name;
};

struct SamplerEntry
{
  std::string Name;
  Gpu::SamplerStatePtr State;
};

struct PendingView
{
  Gpu::ShaderResourceViewPtr View;
  bool Dirty = false;
};

struct PendingUAV
{
  Gpu::UnorderedAccessViewPtr View;
  // Counter start handed to the device; 0xFFFFFFFF keeps the view's counter.
  uint32_t InitialCount = 0xFFFFFFFFu;
  bool Dirty = false;
};

// One compiled pipeline stage, from a shader file of "Shaders/" or from HLSL
// text in memory (the particle systems generate those).  A file stage
// recompiles when its file changes (Reload is the watcher's callback), and
// every stage recompiles when an include file it used changes; the programs
// built on it are then linked again.  A stage keeps its object across
// reloads, so holders keep their pointer.
class Shader
{
public:
  struct FromMemory
  {
  };

  // A stage of the file at `path`; compiled by Compile.
  explicit Shader(const std::string& path);
  // A stage of HLSL text; compiles at once.  `name` is the source name its
  // messages print (none: "(memory)").
  Shader(const std::string& source, FromMemory marker, const std::string& name = std::string());
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Reads, preprocesses, compiles, creates and reflects the stage; the
  // result is the stage's validity.  A file stage that fails is an ERROR in
  // the log with the preprocessor's and the compiler's messages (an
  // unreadable file fails without one); an in-memory stage's messages are
  // printed and left in the preprocessor's m_LastReport for its owner.
  bool Compile();
  // The name a stage file's messages give it: its path as under the data
  // folder ("Shaders/Geometry/BasePixel.hlsl"), or the whole path when it
  // lies elsewhere.
  static std::string SourceNameOf(const std::string& path);
  // The compilation Compile will ask for the stage file at `path`, worked
  // out without reports, so that it can be compiled ahead; false when the
  // file would not reach the compiler (unreadable, no stage, errors).
  static bool PlanCompile(const std::string& path, Graphics::CompileRequest& request);
  // Empties what reflection made, leaves the include lists, compiles again
  // and relinks the programs.  The argument (the changed file) is not used.
  void Reload(const std::string& path);
  // Called after every reload, with the stage (the shader manager files a
  // stage whose type was unknown at start once a reload finds it).
  void SetReloadListener(std::function<void(Shader&)> listener)
  {
    m_OnReload = std::move(listener);
  }

  // Sets the stage object, the constant buffers and the samplers.
  void Bind(Gpu::DeviceContext& context);
  // Uploads changed constant buffers and sets the views.
  void Update(Gpu::DeviceContext& context);
  // Clears the stage's view slots on the engine's context; the next Update
  // sets every view again.
  void UnbindResources();
  void ClearConstantBuffers();

  void AddProgram(ShaderProgramBase* program) { m_Programs.push_back(program); }
  void RemoveProgram(ShaderProgramBase* program);

  bool IsValid() const { return m_Valid; }
  ShaderType GetType() const { return m_Type; }
  const std::string& GetName() const { return m_Name; }
  const std::string& GetPath() const { return m_Path; }

  bool m_Valid = true;
  bool m_FromMemory = false;
  std::string m_Source;
  std::array<bool, 2> m_Flags{{false, false}};
  Gpu::ShaderPtr m_Shader;
  std::shared_ptr<const Platform::ShaderBytecode> m_Code;
  Gpu::InputLayoutPtr m_InputLayout;
  const ShaderStageFunctions* m_StageFunctions = nullptr;
  std::string m_Path;
  std::string m_Name;
  // The name the preprocessor and the compiler give the stage in their
  // messages: SourceNameOf the path, or an in-memory stage's given name.
  std::string m_SourceName;
  std::string m_EntryPoint;
  ShaderType m_Type = ShaderType::None;
  std::vector<ShaderProgramBase*> m_Programs;
  std::vector<std::string> m_Includes;

  // The reflected resources of the stage.
  uint32_t m_BufferCount = 0;
  std::vector<ConstantBufferData> m_ConstantBuffers;
  std::vector<Gpu::BufferPtr> m_Buffers;
  std::vector<SamplerEntry> m_Samplers;
  std::vector<Gpu::SamplerStatePtr> m_BoundSamplers;
  std::vector<PendingView> m_PendingViews;
  std::vector<Gpu::ShaderResourceViewPtr> m_BoundViews;
  std::vector<PendingUAV> m_PendingUAVs;
  std::vector<Gpu::UnorderedAccessViewPtr> m_BoundUAVs;
  std::vector<Gpu::InputElementDesc> m_InputElements;
  std::map<std::string, uint32_t> m_ResourceSlots;
  std::map<std::string, uint32_t> m_UAVSlots;
  std::map<std::string, ShaderVariable> m_Variables;

private:
  std::function<void(Shader&)> m_OnReload;

  // The steps of Compile; false when one fails.
  bool CompileSteps();
  // Fills the tables from the reflection of freshly compiled code; false
  // (reported) when the device makes no input layout of a vertex stage.
  bool Reflect(const Platform::ShaderReflection& reflection);
  // Releases everything reflection made (and the samplers).
  void ClearReflection();
  void WithdrawIncludes();

  // Semantic names the input elements point at.
  std::vector<std::string> m_InputSemantics;
};
}
