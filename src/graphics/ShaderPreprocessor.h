#pragma once
#include "graphics/ShaderCompileAhead.h"
#include "graphics/ShaderDescription.h"
#include "graphics/ShaderInclude.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class ShaderBytecode;
class ShaderCompiler;
struct ShaderReflection;
}

// The single reader of shader files.  It takes the description blocks
// ("__ShaderDesc", "__SamplerDesc") out of a file's text, collects their
// settings, and hands the rest to the HLSL compiler with "#line" directives
// where blocks were removed, so the compiler sees every other line at its own
// number.  It also holds the compile flags and the include handler, so every
// shader (the generated particle shaders too) compiles the same way.
//
// Reports are collected for the stage being compiled (m_LastReport) and, while
// m_PrintReports is set, also go to standard output:
//   "Error Preprocessing: <name>(<line>)\n<message>\n"
//   "Error in <stage>: <name>(<line>)\n<message>\n"
// A stage from a file clears m_PrintReports and logs a failure whole.
//
// Compiled stages are kept in the shader cache (the application-data
// folder's "ShaderCache/"), keyed by everything a compilation depends on: the
// compiler's identity, the profile, entry point, flags, include folders,
// name and preprocessed text, and the contents of every include file read.
// A stage found there skips the compiler.  Stages can also be compiled ahead
// on worker threads (CompileAhead), which Compile then takes in turn.
class ShaderPreprocessor
{
public:
  using BlockReader = bool (ShaderPreprocessor::*)(const std::vector<std::string>& words);

  static ShaderPreprocessor& Get();

  ShaderPreprocessor();
  ~ShaderPreprocessor();
  ShaderPreprocessor(const ShaderPreprocessor&) = delete;
  ShaderPreprocessor& operator=(const ShaderPreprocessor&) = delete;

  // Reads one file's text: `out` receives the text for the compiler and
  // `description` the settings.  True when no error was reported.
  bool Preprocess(const std::string& name, const std::string& text, std::string& out,
                  ShaderDescription& description);
  // Splits a line into words, cutting the comment markers out of words.
  void Tokenize(const std::string& line, std::vector<std::string>& words) const;
  // The block readers: the words of one line; true while the block is open.
  bool ReadShaderDesc(const std::vector<std::string>& words);
  bool ReadSamplerDesc(const std::vector<std::string>& words);
  void SetFlag(const std::string& word);
  void ReportError(const std::string& message);
  void ReportStageError(const std::string& stage, const std::string& message);

  // Compiles preprocessed text for a stage with the stage's profile; false
  // (reported) on failure.  `m_IncludedFiles` lists the include files the
  // compilation read (a stored one: read when it was stored).
  bool Compile(const std::string& source, const std::string& name, const std::string& entryPoint,
               ShaderType stage, std::shared_ptr<const Platform::ShaderBytecode>& code);

  // The compilation Compile makes of preprocessed text for a stage, with the
  // current profile, flags and include folders.
  Graphics::CompileRequest MakeRequest(const std::string& source, const std::string& name,
                                       const std::string& entryPoint, ShaderType stage) const;
  // The cache key of a request.
  std::string CacheKey(const Graphics::CompileRequest& request) const;
  // Runs a request through the cache or the compiler, storing a successful
  // compilation; reports nothing.  Safe on several threads at once.
  Graphics::CompileOutcome CompileNow(const Graphics::CompileRequest& request) const;
  // Starts compiling the requests on worker threads; Compile takes their
  // outcomes when it is asked for the same compilations.  EndCompileAhead
  // drops what was not taken (after the workers' current compilations).
  void CompileAhead(std::vector<Graphics::CompileRequest> requests);
  void EndCompileAhead();

  // The cache's folder (empty: no cache); the application-data folder's
  // "ShaderCache/" at first.
  void SetCacheFolder(const std::string& folder);
  const Graphics::ShaderCache& GetCache() const { return *m_Cache; }
  // While set, the preprocessing reports are not printed (they still count
  // as errors); for working out compilations ahead.
  bool m_Quiet = false;
  // While clear, reports are only collected in m_LastReport, for a caller
  // that logs them.
  bool m_PrintReports = true;
  // The reflection of compiled code; false (reported) when there is none.
  bool Reflect(const std::string& name, const std::shared_ptr<const Platform::ShaderBytecode>& code,
               const Platform::ShaderReflection** reflection);
  // The compile profile of a stage ("vs_5_0"...); empty for stages the
  // device cannot run.
  static std::string Profile(ShaderType stage, bool computeLighting);

  uint32_t m_CompileFlags = 0;
  std::string m_SourceName;
  // What the reports printed since the last Preprocess began said (the
  // preprocessing and compilation of one stage).
  std::string m_LastReport;
  bool m_HasError = false;
  uint32_t m_Line = 0;
  int32_t m_BraceBalance = 0;
  ShaderDescription m_Description;
  Graphics::ShaderInclude m_Include;
  std::vector<std::string> m_IncludedFiles;

  std::map<std::string, int32_t> m_DescKeywords;
  std::map<std::string, int32_t> m_SamplerKeywords;
  std::map<std::string, int32_t> m_FilterNames;
  std::map<std::string, int32_t> m_AddressNames;
  std::map<std::string, int32_t> m_ComparisonNames;
  std::map<std::string, int32_t> m_FlagNames;
  std::map<std::string, BlockReader> m_BlockReaders;

private:
  // Reads the leading number of a word as the C library does; false
  // (reported) when there is none or it is out of range.
  bool ReadFloat(const std::string& keyword, const std::string& value, float& out);
  bool ReadUnsigned(const std::string& keyword, const std::string& value, uint32_t& out);

  std::unique_ptr<Platform::ShaderCompiler> m_Compiler;
  std::string m_CompilerIdentity;
  std::unique_ptr<Graphics::ShaderCache> m_Cache;
  std::unique_ptr<Graphics::ShaderCompileAhead> m_Ahead;
};
