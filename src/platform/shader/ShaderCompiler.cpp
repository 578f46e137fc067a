#include "platform/shader/ShaderCompiler.h"

#include "core/ThreadStart.h"
#include "platform/StopSignal.h"

#include <shaderc/shaderc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace Platform
{
namespace
{
// The deepest nesting of parentheses, brackets and braces in the text.
size_t NestingDepth(const char* text, size_t size)
{
  size_t depth = 0;
  size_t deepest = 0;
  for (size_t i = 0; i < size; ++i)
  {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{')
      deepest = std::max(deepest, ++depth);
    else if ((c == ')' || c == ']' || c == '}') && depth > 0)
      --depth;
  }
  return deepest;
}

// Why a source (or an included file) is refused before it reaches the
// front end, whose parser recurses once per nesting level; empty when it
// may be compiled.
std::string RefusalOf(const char* text, size_t size)
{
  if (size > ShaderCompiler::kMaxSourceBytes)
    return "the source has " + std::to_string(size) + " bytes, more than the " +
           std::to_string(ShaderCompiler::kMaxSourceBytes >> 20) + " MB a shader may have";
  if (NestingDepth(text, size) > ShaderCompiler::kMaxNesting)
    return "parentheses, brackets or braces are nested deeper than " +
           std::to_string(ShaderCompiler::kMaxNesting) + " levels";
  return std::string();
}

// The include handler as the compile thread reaches it.  A compile that the
// caller stopped waiting for (a stop signal) may still be running: the
// caller then cuts the gate, and later includes fail instead of calling a
// handler that may be gone.
struct IncludeGate
{
  std::mutex Mutex;
  ShaderIncludeHandler* Handler = nullptr;
  // The name of the compiled source, and the includes open around the one
  // being resolved, outermost first (each as IncludeKey gives it).
  std::string SourceName;
  std::vector<std::string> Chain;
};

// What tells includes apart on the chain: the name as written, with
// backslashes as slashes.  Not the kind: the front end tries an include
// that fails with quotes again with angle brackets.
std::string IncludeKey(const char* requested)
{
  std::string key;
  for (const char* c = requested; *c; ++c)
    key += *c == '\\' ? '/' : *c;
  return key;
}

// "stage.hlsl -> A.hlsl -> B.hlsl" for the chain and the source around it.
std::string ChainText(const IncludeGate& gate, const std::string& last)
{
  std::string text = gate.SourceName;
  for (const std::string& key : gate.Chain)
    text += " -> " + key;
  return text + " -> " + last;
}

// One include in flight: the strings shaderc reads and the handler's data.
struct IncludeResult
{
  shaderc_include_result Result{};
  std::string Name;
  std::string Error;
  const char* Data = nullptr;
  std::shared_ptr<IncludeGate> Gate;
};

shaderc_include_result* ResolveInclude(void* userData, const char* requested, int type,
                                       const char* requesting, size_t depth)
{
  (void)requesting;
  const std::shared_ptr<IncludeGate>& gate = *static_cast<std::shared_ptr<IncludeGate>*>(userData);
  std::lock_guard<std::mutex> lock(gate->Mutex);
  ShaderIncludeHandler* handler = gate->Handler;
  auto include = std::make_unique<IncludeResult>();
  include->Gate = gate;
  const ShaderIncludeHandler::IncludeType kind = type == shaderc_include_type_relative
                                                   ? ShaderIncludeHandler::IncludeType::Local
                                                   : ShaderIncludeHandler::IncludeType::System;
  // An include at depth n lies inside the n - 1 includes still open on its
  // chain; the ones of that depth and deeper have ended.  An include that is
  // open on the chain already would open itself again without end.
  if (depth >= 1 && gate->Chain.size() >= depth)
    gate->Chain.resize(depth - 1);
  const std::string key = IncludeKey(requested);
  const bool cycle = std::find(gate->Chain.begin(), gate->Chain.end(), key) != gate->Chain.end();
  const char* data = nullptr;
  size_t size = 0;
  const bool opened = !cycle && handler && handler->Open(kind, requested, &data, &size);
  std::string refusal = opened ? RefusalOf(data ? data : "", data ? size : 0) : "";
  if (cycle)
    refusal = "it is already open on the include chain " + ChainText(*gate, key);
  if (cycle || (opened && !refusal.empty()))
  {
    if (opened)
      handler->Close(data);
    include->Error = std::string("include file '") + requested + "': " + refusal;
    include->Result.source_name = "";
    include->Result.source_name_length = 0;
    include->Result.content = include->Error.c_str();
    include->Result.content_length = include->Error.size();
  }
  else if (opened)
  {
    gate->Chain.push_back(key);
    include->Name = handler->MessageName(kind, requested);
    include->Data = data;
    include->Result.source_name = include->Name.c_str();
    include->Result.source_name_length = include->Name.size();
    include->Result.content = data ? data : "";
    include->Result.content_length = data ? size : 0;
  }
  else
  {
    // An empty source name tells the front end that the include failed; the
    // content is then its error text.
    include->Error = std::string("cannot open include file '") + requested + "'";
    const std::string why = handler ? handler->OpenFailure(kind, requested) : std::string();
    if (!why.empty())
      include->Error += " (" + why + ")";
    include->Result.source_name = "";
    include->Result.source_name_length = 0;
    include->Result.content = include->Error.c_str();
    include->Result.content_length = include->Error.size();
  }
  include->Result.user_data = include.get();
  return &include.release()->Result;
}

void ReleaseInclude(void* userData, shaderc_include_result* result)
{
  (void)userData;
  std::unique_ptr<IncludeResult> include(static_cast<IncludeResult*>(result->user_data));
  std::lock_guard<std::mutex> lock(include->Gate->Mutex);
  if (include->Gate->Handler && include->Data)
    include->Gate->Handler->Close(include->Data);
}

shaderc_shader_kind KindOf(Gpu::ShaderStage stage)
{
  switch (stage)
  {
  case Gpu::ShaderStage::Vertex: return shaderc_vertex_shader;
  case Gpu::ShaderStage::Geometry: return shaderc_geometry_shader;
  case Gpu::ShaderStage::Hull: return shaderc_tess_control_shader;
  case Gpu::ShaderStage::Domain: return shaderc_tess_evaluation_shader;
  case Gpu::ShaderStage::Pixel: return shaderc_fragment_shader;
  case Gpu::ShaderStage::Compute: return shaderc_compute_shader;
  }
  return shaderc_vertex_shader;
}

struct OptionsDeleter
{
  void operator()(shaderc_compile_options* options) const
  {
    shaderc_compile_options_release(options);
  }
};
struct ResultDeleter
{
  void operator()(shaderc_compilation_result* result) const { shaderc_result_release(result); }
};
struct CompilerDeleter
{
  void operator()(shaderc_compiler* compiler) const { shaderc_compiler_release(compiler); }
};

// One front-end run, shared by the caller and the compile thread; whichever
// lets go last frees it.
struct FrontEndRun
{
  std::shared_ptr<void> Compiler;
  std::unique_ptr<shaderc_compile_options, OptionsDeleter> Options;
  std::shared_ptr<IncludeGate> Gate;
  std::string Source;
  std::string Name;
  std::string EntryPoint;
  shaderc_shader_kind Kind = shaderc_vertex_shader;

  std::mutex Mutex;
  std::condition_variable Finished;
  bool Done = false;
  std::unique_ptr<shaderc_compilation_result, ResultDeleter> Result;
};

void RunFrontEnd(FrontEndRun& run)
{
  shaderc_compilation_result* compiled = shaderc_compile_into_spv(
    static_cast<shaderc_compiler_t>(run.Compiler.get()), run.Source.data(), run.Source.size(),
    run.Kind, run.Name.c_str(), run.EntryPoint.c_str(), run.Options.get());
  {
    std::lock_guard<std::mutex> lock(run.Mutex);
    run.Result.reset(compiled);
    run.Done = true;
  }
  run.Finished.notify_all();
}

// Runs the front end on a thread of its own with a large stack (its parser
// recurses deeply on nested expressions), waiting for it while no stop
// signal is pending.  Null with `stopped` set when a stop signal was
// pending already (nothing runs) or ended the wait (the thread finishes on
// its own).  When the system refuses the
// thread (its address space or processes at their limit) the front end runs
// on the calling thread, whose stack is smaller.
std::unique_ptr<shaderc_compilation_result, ResultDeleter> CompileOnLargeStack(
  const std::shared_ptr<FrontEndRun>& run, bool& stopped)
{
  constexpr size_t kStackBytes = size_t(256) << 20;
  constexpr auto kStopCheck = std::chrono::milliseconds(50);
  stopped = StopSignal::Pending();
  if (stopped)
    return nullptr;
  std::string notStarted;
  // The thread keeps the run alive for as long as it needs it.
  if (!Core::StartDetachedThread([run] { RunFrontEnd(*run); }, kStackBytes, notStarted))
  {
    RunFrontEnd(*run);
    return std::move(run->Result);
  }
  std::unique_lock<std::mutex> lock(run->Mutex);
  while (!run->Finished.wait_for(lock, kStopCheck, [&run] { return run->Done; }))
  {
    if (StopSignal::Pending())
    {
      stopped = true;
      lock.unlock();
      std::lock_guard<std::mutex> gateLock(run->Gate->Mutex);
      run->Gate->Handler = nullptr;
      return nullptr;
    }
  }
  return std::move(run->Result);
}
}

std::string ShaderCompiler::Identity()
{
#ifndef EH_SHADER_TRANSLATOR_IDENTITY
#define EH_SHADER_TRANSLATOR_IDENTITY "unknown"
#endif
  unsigned version = 0;
  unsigned revision = 0;
  shaderc_get_spv_version(&version, &revision);
  return std::string(EH_SHADER_TRANSLATOR_IDENTITY) + " spv " + std::to_string(version) + "." +
         std::to_string(revision);
}

ShaderCompiler::ShaderCompiler()
{
  if (shaderc_compiler_t compiler = shaderc_compiler_initialize())
    m_Compiler.reset(compiler, CompilerDeleter());
}

ShaderCompiler::~ShaderCompiler() = default;

bool ShaderCompiler::StageOfProfile(const std::string& profile, Gpu::ShaderStage* stage)
{
  static const struct
  {
    const char* Prefix;
    Gpu::ShaderStage Stage;
  } kPrefixes[] = {{"vs_", Gpu::ShaderStage::Vertex}, {"gs_", Gpu::ShaderStage::Geometry},
                   {"hs_", Gpu::ShaderStage::Hull},   {"ds_", Gpu::ShaderStage::Domain},
                   {"ps_", Gpu::ShaderStage::Pixel},  {"cs_", Gpu::ShaderStage::Compute}};
  static const char* const kModels[] = {"4_0", "4_1", "5_0", "5_1"};
  for (const auto& prefix : kPrefixes)
  {
    if (profile.compare(0, 3, prefix.Prefix) != 0)
      continue;
    const std::string model = profile.substr(3);
    for (const char* known : kModels)
      if (model == known)
      {
        if (stage)
          *stage = prefix.Stage;
        return true;
      }
  }
  return false;
}

ShaderCompileResult ShaderCompiler::Compile(const std::string& source,
                                            const std::string& sourceName,
                                            const std::string& entryPoint,
                                            const std::string& profile,
                                            ShaderIncludeHandler* includes, uint32_t flags)
{
  ShaderCompileResult result;
  Gpu::ShaderStage stage = Gpu::ShaderStage::Vertex;
  if (!StageOfProfile(profile, &stage))
  {
    result.Messages = sourceName + ": invalid target profile '" + profile + "'\n";
    return result;
  }
  if (entryPoint.empty())
  {
    result.Messages = sourceName + ": no entry point\n";
    return result;
  }
  if (!m_Compiler)
  {
    result.Messages = "the shader compiler could not start\n";
    return result;
  }
  const std::string refusal = RefusalOf(source.data(), source.size());
  if (!refusal.empty())
  {
    result.Messages = sourceName + ": " + refusal + "\n";
    return result;
  }

  std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(
    shaderc_compile_options_initialize());
  shaderc_compile_options_set_source_language(options.get(), shaderc_source_language_hlsl);
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_opengl, 0);
  // Constant buffers keep the HLSL packing rules, so offsets are the ones
  // the renderer writes at.
  shaderc_compile_options_set_hlsl_offsets(options.get(), true);
  // Semantics and counter buffers travel as decorations.
  shaderc_compile_options_set_hlsl_functionality1(options.get(), true);
  // Register numbers become binding numbers, one range per register class,
  // so reflection can order resources by register.
  shaderc_compile_options_set_hlsl_io_mapping(options.get(), true);
  shaderc_compile_options_set_auto_bind_uniforms(options.get(), true);
  shaderc_compile_options_set_auto_map_locations(options.get(), true);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_sampler, 0);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_texture, 1000);
  shaderc_compile_options_set_binding_base(options.get(),
                                           shaderc_uniform_kind_unordered_access_view, 2000);
  shaderc_compile_options_set_binding_base(options.get(), shaderc_uniform_kind_buffer, 3000);
  if (flags & ShaderCompileFlag::Debug)
    shaderc_compile_options_set_generate_debug_info(options.get());
  // The GL driver optimises the GLSL itself; only legalisation (which the
  // HLSL front end always runs) is needed here, and optimising the SPIR-V
  // as well costs more than it saves.
  shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_zero);
  auto run = std::make_shared<FrontEndRun>();
  run->Gate = std::make_shared<IncludeGate>();
  run->Gate->Handler = includes;
  run->Gate->SourceName = sourceName.empty() ? "(memory)" : sourceName;
  // The callbacks get the gate through the run, which outlives every include.
  shaderc_compile_options_set_include_callbacks(options.get(), ResolveInclude, ReleaseInclude,
                                                &run->Gate);
  run->Compiler = m_Compiler;
  run->Options = std::move(options);
  run->Source = source;
  // The front end cannot place messages of a source without a name.
  run->Name = sourceName.empty() ? "(memory)" : sourceName;
  run->EntryPoint = entryPoint;
  run->Kind = KindOf(stage);

  bool stopped = false;
  std::unique_ptr<shaderc_compilation_result, ResultDeleter> compiled =
    CompileOnLargeStack(run, stopped);
  if (stopped)
  {
    result.Stopped = true;
    result.Messages = sourceName + ": the compilation was stopped by a stop signal\n";
    return result;
  }
  if (!compiled)
  {
    result.Messages = "the shader compiler failed without a message\n";
    return result;
  }
  const char* messages = shaderc_result_get_error_message(compiled.get());
  result.Messages = messages ? messages : "";
  if (shaderc_result_get_compilation_status(compiled.get()) != shaderc_compilation_status_success)
  {
    if (result.Messages.empty())
      result.Messages = sourceName + ": compilation failed without a message\n";
    return result;
  }

  auto code = std::make_shared<ShaderBytecode>();
  code->Stage = stage;
  code->EntryPoint = entryPoint;
  const size_t bytes = shaderc_result_get_length(compiled.get());
  code->Spirv.resize(bytes / sizeof(uint32_t));
  std::memcpy(code->Spirv.data(), shaderc_result_get_bytes(compiled.get()),
              code->Spirv.size() * sizeof(uint32_t));

  std::string error;
  if (!TranslateSpirv(*code, &error))
  {
    result.Messages += sourceName + ": " + error + "\n";
    return result;
  }
  result.Code = std::move(code);
  return result;
}
}
