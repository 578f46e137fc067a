#pragma once
#include "platform/shader/ShaderBytecode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{
// Supplies the files that "#include" names.  A handler's Open is called for
// every include, nested ones too; the contents it hands out stay valid until
// Close is called with the same pointer.
class ShaderIncludeHandler
{
public:
  enum class IncludeType
  {
    Local,  // #include "name"
    System, // #include <name>
  };

  virtual ~ShaderIncludeHandler() = default;
  // True with `data` and `size` set when the file could be read.
  virtual bool Open(IncludeType type, const std::string& fileName, const char** data,
                    size_t* size) = 0;
  virtual void Close(const char* data) = 0;
  // Why Open failed for the file, for the compiler's message (which file
  // and the system's reason); empty when the handler cannot tell.
  virtual std::string OpenFailure(IncludeType type, const std::string& fileName) const
  {
    (void)type;
    (void)fileName;
    return std::string();
  }
  // The name the compiler's messages give a file the handler opened; the
  // name as the include wrote it unless the handler knows a better one.
  virtual std::string MessageName(IncludeType type, const std::string& fileName) const
  {
    (void)type;
    return fileName;
  }
};

// Compile flags, with the numbers the renderer stores.
namespace ShaderCompileFlag
{
enum : uint32_t
{
  Debug = 0x1,
  SkipOptimization = 0x4,
  OptimizationLevel3 = 0x8000,
};
}

struct ShaderCompileResult
{
  // The code; null when the compilation failed.
  std::shared_ptr<ShaderBytecode> Code;
  // Errors (and warnings) of the front end, or the reason of a refusal.
  std::string Messages;
  // A stop signal kept the compilation from running or ended the wait for
  // it: no failure of the source.
  bool Stopped = false;
};

// Compiles HLSL for one stage into SPIR-V and from there into GLSL 4.50 with
// the stage's reflection.  The stage comes from the profile ("vs_5_0",
// "ps_4_0", ...); an empty or unknown profile is refused.  Constant buffers
// whose HLSL packing GLSL's std140 rules cannot express, and structured
// buffers whose HLSL packing std430 cannot express, are refused with a
// message naming the buffer and the member.
//
// The front end runs on a thread with a large stack, since its parser
// recurses once per nesting level; sources (and included files) above
// kMaxSourceBytes or nested deeper than kMaxNesting are refused with a
// message, as a failing stage; so is an include of a file that is open on
// its own include chain already (files that include each other), with the
// chain in the message.  A stop signal ends the wait for a long
// compilation (the stage then fails; the thread finishes on its own).
class ShaderCompiler
{
public:
  static constexpr size_t kMaxSourceBytes = size_t(4) << 20;
  static constexpr size_t kMaxNesting = 256;

  ShaderCompiler();
  ~ShaderCompiler();
  ShaderCompiler(const ShaderCompiler&) = delete;
  ShaderCompiler& operator=(const ShaderCompiler&) = delete;

  ShaderCompileResult Compile(const std::string& source, const std::string& sourceName,
                              const std::string& entryPoint, const std::string& profile,
                              ShaderIncludeHandler* includes, uint32_t flags);

  // The stage a profile names; false for an empty or unknown profile.
  static bool StageOfProfile(const std::string& profile, Gpu::ShaderStage* stage);

  // What makes the code of a source what it is besides the source and its
  // options: the versions of the front end and of the SPIR-V reader, and a
  // hash of this folder's own sources (the options set here, the
  // translation to GLSL, the stored form of the code), taken when the build
  // is configured.  Stored compilations are valid only for the same text.
  static std::string Identity();

private:
  // Shared with compile threads that may outlive a stopped wait.
  std::shared_ptr<void> m_Compiler;
};

// Builds the reflection and the GLSL text of SPIR-V made from HLSL.  False
// with `error` set when the code uses something GLSL cannot express.
bool TranslateSpirv(ShaderBytecode& code, std::string* error);
}
