#include "platform/shader/ShaderCompiler.h"

#include <shaderc/shaderc.h>

#include <cstring>

namespace Platform
{
namespace
{
// One include in flight: the strings shaderc reads and the handler's data.
struct IncludeResult
{
  shaderc_include_result Result{};
  std::string Name;
  std::string Error;
  const char* Data = nullptr;
  ShaderIncludeHandler* Handler = nullptr;
};

shaderc_include_result* ResolveInclude(void* userData, const char* requested, int type,
                                       const char* requesting, size_t depth)
{
  (void)requesting;
  (void)depth;
  ShaderIncludeHandler* handler = static_cast<ShaderIncludeHandler*>(userData);
  auto include = std::make_unique<IncludeResult>();
  include->Handler = handler;
  const ShaderIncludeHandler::IncludeType kind = type == shaderc_include_type_relative
                                                   ? ShaderIncludeHandler::IncludeType::Local
                                                   : ShaderIncludeHandler::IncludeType::System;
  const char* data = nullptr;
  size_t size = 0;
  if (handler && handler->Open(kind, requested, &data, &size))
  {
    include->Name = requested;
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
  if (include->Handler && include->Data)
    include->Handler->Close(include->Data);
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
}

ShaderCompiler::ShaderCompiler() : m_Compiler(shaderc_compiler_initialize()) {}

ShaderCompiler::~ShaderCompiler()
{
  if (m_Compiler)
    shaderc_compiler_release(static_cast<shaderc_compiler_t>(m_Compiler));
}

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
  shaderc_compile_options_set_include_callbacks(options.get(), ResolveInclude, ReleaseInclude,
                                                includes);

  // The front end cannot place messages of a source without a name.
  const std::string frontEndName = sourceName.empty() ? "(memory)" : sourceName;
  std::unique_ptr<shaderc_compilation_result, ResultDeleter> compiled(shaderc_compile_into_spv(
    static_cast<shaderc_compiler_t>(m_Compiler), source.data(), source.size(), KindOf(stage),
    frontEndName.c_str(), entryPoint.c_str(), options.get()));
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
