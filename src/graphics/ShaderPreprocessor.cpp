/*
 * Splits a shader file's text into HLSL for the compiler and a ShaderDescription read from its
 * __ShaderDesc and __SamplerDesc blocks, then compiles HLSL through a cache. Preprocess cuts lines
 * into words with Tokenize and, inside a block, hands them to one of two readers, which fill
 * m_Description and share m_BraceBalance to tell where the block ends. Compile takes an outcome
 * from the workers started by CompileAhead or else calls CompileNow, the function those workers
 * also run. Reports use m_SourceName and m_Line, so one from Compile or Reflect names the file of
 * the latest Preprocess.
 */
#include "graphics/ShaderPreprocessor.h"

#include "core/Files.h"
#include "core/SingleInstance.h"
#include "graphics/GraphicsEngine.h"
#include "platform/shader/ShaderCompiler.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
Engine::SingleInstance<ShaderPreprocessor> g_Instance;

// Sampler keyword numbers: the 32-bit word of the sampler description each
// one sets; the three below 0 steer the reader.
enum SamplerWord : int32_t
{
  kStartSampler = -3,
  kClose = -2,
  kOpen = -1,
  kFilter = 0,
  kAddressU = 1,
  kAddressV = 2,
  kAddressW = 3,
  kMipLodBias = 4,
  kMaxAnisotropy = 5,
  kComparisonFunc = 6,
  kBorderColor0 = 7,
  kBorderColor3 = 10,
  kMinLod = 11,
  kMaxLod = 12,
};
}

ShaderPreprocessor& ShaderPreprocessor::Get()
{
  return g_Instance.Get();
}

ShaderPreprocessor::ShaderPreprocessor()
  : m_Include(Util::File::GetDataDirectory() + "Shaders/",
              Util::File::GetDataDirectory() + "Shaders/"),
    m_Compiler(new Platform::ShaderCompiler()),
    m_CompilerIdentity(Platform::ShaderCompiler::Identity()),
    m_Cache(std::make_unique<Graphics::ShaderCache>(Util::GetAppDataDirectory() + "ShaderCache/"))
{
  m_Include.SetIncludedFiles(&m_IncludedFiles);
  // clang-format off
  m_DescKeywords = { { "}", -1 },        { "{", -2 },     { "Type", 0 },   { "EntryPoint", 1 },
                     { "Vertex", 2 },    { "Geometry", 3 }, { "Hull", 4 }, { "Domain", 5 },
                     { "Pixel", 6 },     { "Compute", 7 }, { "Flag", 8 } };
  // "__SamplerDesc" is a keyword here as well as a block opener, because the opening line itself
  // is passed to ReadSamplerDesc and the word after it names the sampler.
  m_SamplerKeywords = { { "__SamplerDesc", kStartSampler }, { "}", kClose },
                        { "{", kOpen },                     { "Filter", kFilter },
                        { "AddressU", kAddressU },          { "AddressV", kAddressV },
                        { "AddressW", kAddressW },          { "MipLODBias", kMipLodBias },
                        { "MaxAnisotropy", kMaxAnisotropy }, { "ComparisonFunc", kComparisonFunc },
                        { "BorderColor[0]", 7 },            { "BorderColor[1]", 8 },
                        { "BorderColor[2]", 9 },            { "BorderColor[3]", 10 },
                        { "MinLOD", kMinLod },              { "MaxLOD", kMaxLod } };
  // The numbers are cast straight to Platform::Gpu::Filter. They are built from bits: 0x01 for
  // linear mip, 0x04 for linear mag, 0x10 for linear min, so MIN_MAG_LINEAR_MIP_POINT is 0x10 +
  // 0x04 = 0x14. Comparison filters add 0x80, minimum filters 0x100 and maximum filters 0x180.
  m_FilterNames = { { "MIN_MAG_MIP_POINT", 0x00 },
                    { "MIN_MAG_POINT_MIP_LINEAR", 0x01 },
                    { "MIN_POINT_MAG_LINEAR_MIP_POINT", 0x04 },
                    { "MIN_POINT_MAG_MIP_LINEAR", 0x05 },
                    { "MIN_LINEAR_MAG_MIP_POINT", 0x10 },
                    { "MIN_LINEAR_MAG_POINT_MIP_LINEAR", 0x11 },
                    { "MIN_MAG_LINEAR_MIP_POINT", 0x14 },
                    { "MIN_MAG_MIP_LINEAR", 0x15 },
                    { "ANISOTROPIC", 0x55 },
                    { "COMPARISON_MIN_MAG_MIP_POINT", 0x80 },
                    { "COMPARISON_MIN_MAG_POINT_MIP_LINEAR", 0x81 },
                    { "COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT", 0x84 },
                    { "COMPARISON_MIN_POINT_MAG_MIP_LINEAR", 0x85 },
                    { "COMPARISON_MIN_LINEAR_MAG_MIP_POINT", 0x90 },
                    { "COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR", 0x91 },
                    { "COMPARISON_MIN_MAG_LINEAR_MIP_POINT", 0x94 },
                    { "COMPARISON_MIN_MAG_MIP_LINEAR", 0x95 },
                    { "COMPARISON_ANISOTROPIC", 0xD5 },
                    { "MINIMUM_MIN_MAG_MIP_POINT", 0x100 },
                    { "MINIMUM_MIN_MAG_POINT_MIP_LINEAR", 0x101 },
                    { "MINIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT", 0x104 },
                    { "MINIMUM_MIN_POINT_MAG_MIP_LINEAR", 0x105 },
                    { "MINIMUM_MIN_LINEAR_MAG_MIP_POINT", 0x110 },
                    { "MINIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR", 0x111 },
                    { "MINIMUM_MIN_MAG_LINEAR_MIP_POINT", 0x114 },
                    { "MINIMUM_MIN_MAG_MIP_LINEAR", 0x115 },
                    { "MINIMUM_ANISOTROPIC", 0x155 },
                    { "MAXIMUM_MIN_MAG_MIP_POINT", 0x180 },
                    { "MAXIMUM_MIN_MAG_POINT_MIP_LINEAR", 0x181 },
                    { "MAXIMUM_MIN_POINT_MAG_LINEAR_MIP_POINT", 0x184 },
                    { "MAXIMUM_MIN_POINT_MAG_MIP_LINEAR", 0x185 },
                    { "MAXIMUM_MIN_LINEAR_MAG_MIP_POINT", 0x190 },
                    { "MAXIMUM_MIN_LINEAR_MAG_POINT_MIP_LINEAR", 0x191 },
                    { "MAXIMUM_MIN_MAG_LINEAR_MIP_POINT", 0x194 },
                    { "MAXIMUM_MIN_MAG_MIP_LINEAR", 0x195 },
                    { "MAXIMUM_ANISOTROPIC", 0x1D5 } };
  // These numbers and the comparison numbers below are also cast straight to their enums, so they
  // have to agree with the enumerators.
  m_AddressNames = { { "Wrap", 1 }, { "Mirror", 2 }, { "Clamp", 3 }, { "Border", 4 }, { "Once", 5 } };
  m_ComparisonNames = { { "Never", 1 },   { "Less", 2 },      { "Equal", 3 },         { "Less_Equal", 4 },
                        { "Greater", 5 }, { "Not_Equal", 6 }, { "Greater_Equal", 7 }, { "Always", 8 } };
  m_FlagNames = { { "Forward", ShaderDescription::kForward }, { "Instanced", ShaderDescription::kInstanced } };
  m_BlockReaders = { { "__ShaderDesc", &ShaderPreprocessor::ReadShaderDesc },
                     { "__SamplerDesc", &ShaderPreprocessor::ReadSamplerDesc } };
  // clang-format on
}

// The workers call CompileNow on this object, so they are ended while its cache and compiler still
// exist.
ShaderPreprocessor::~ShaderPreprocessor()
{
  EndCompileAhead();
}

void ShaderPreprocessor::Tokenize(const std::string& line, std::vector<std::string>& words) const
{
  static const char* const kMarkers[] = {"/*", "*/", "//"};
  size_t position = 0;
  while (position < line.size())
  {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t'))
      ++position;
    if (position >= line.size())
      break;
    const size_t wordStart = position;
    while (position < line.size() && line[position] != ' ' && line[position] != '\t')
      ++position;
    const size_t wordEnd = position;

    // Each marker is cut out of the word once, in the order above.
    size_t rest = wordStart;
    for (const char* marker : kMarkers)
    {
      const size_t found = line.find(marker, wordStart);
      if (found == std::string::npos || found < rest || found + 2 > wordEnd || wordEnd - rest <= 2)
        continue;
      if (found == rest)
      {
        words.emplace_back(marker);
        rest += 2;
      }
      else if (found + 2 == wordEnd)
      {
        words.push_back(line.substr(rest, found - rest));
        rest = found; // the marker stays as the remainder
      }
      else
      {
        words.push_back(line.substr(rest, found - rest));
        words.emplace_back(marker);
        rest = found + 2;
      }
    }
    if (rest < wordEnd)
      words.push_back(line.substr(rest, wordEnd - rest));
  }
}

// Copies the text to `out` without its description blocks and fills `description` from them. `out`
// is appended to, not cleared. `description` is set even when the result is false.
bool ShaderPreprocessor::Preprocess(const std::string& name, const std::string& text,
                                    std::string& out, ShaderDescription& description)
{
  m_Description = ShaderDescription();
  m_HasError = false;
  m_Line = 0;
  m_BraceBalance = 0;
  m_SourceName = name;
  m_LastReport.clear();
  // Lives outside the line loop, since a block comment can run over several lines.
  bool inComment = false;
  BlockReader reader = nullptr;

  size_t position = 0;
  for (;;)
  {
    const size_t end = text.find('\n', position);
    const size_t lineEnd = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(position, lineEnd - position);
    ++m_Line;

    if (line.empty())
    {
      out += "\n";
    }
    else
    {
      std::vector<std::string> words;
      Tokenize(line, words);
      // The words outside comments. They serve only to find and read description blocks; an
      // ordinary line is copied to `out` whole, comments included.
      std::vector<std::string> effective;
      for (const std::string& word : words)
      {
        if (inComment)
        {
          if (word == "*/")
            inComment = false;
          continue;
        }
        if (word == "//")
          break;
        if (word == "/*")
        {
          inComment = true;
          continue;
        }
        effective.push_back(word);
      }

      if (reader)
      {
        if (!(this->*reader)(effective))
        {
          reader = nullptr;
          // Restore the numbering for what follows the block, unless only
          // line breaks follow.
          const size_t next = text.find_first_not_of('\n', lineEnd);
          if (next != std::string::npos)
            out += "#line " + std::to_string(m_Line + 1) + "\n";
        }
      }
      else
      {
        bool opened = false;
        for (const std::string& word : effective)
        {
          const auto found = m_BlockReaders.find(word);
          if (found == m_BlockReaders.end())
            continue;
          // The opening line goes to the reader whole and is not copied to `out`. The reader's
          // result is ignored here, because the brace may come on the next line and the balance
          // would still be 0.
          reader = found->second;
          opened = true;
          (this->*reader)(effective);
        }
        if (!opened)
          out += line + "\n";
      }
    }

    if (end == std::string::npos)
      break;
    position = end + 1;
  }

  // These checks run after the last line, so their reports carry the number of the file's last
  // line.
  if (m_Description.Type == ShaderType::None)
    ReportError("Missing Shader Type in Description.");
  if (m_Description.EntryPoint.empty())
    ReportError("Missing EntryPoint in Description.");
  description = m_Description;
  return !m_HasError;
}

// Reads one line of a __ShaderDesc block and returns true while the block is still open. Words
// that aren't keywords are skipped. A keyword with no value on the same line is reported and ends
// the reading of that line.
bool ShaderPreprocessor::ReadShaderDesc(const std::vector<std::string>& words)
{
  for (size_t i = 0; i < words.size(); ++i)
  {
    const auto keyword = m_DescKeywords.find(words[i]);
    if (keyword == m_DescKeywords.end())
      continue;
    // The branches go by the keyword's text; its number serves only to turn a stage name into a
    // ShaderType.
    const std::string& key = keyword->first;
    const bool hasValue = i + 1 < words.size();
    if (key == "Type")
    {
      if (!hasValue)
      {
        ReportError("Missing Shader Type");
        break;
      }
      // The stage name's number less 2 is the ShaderType: "Pixel" is 6 and gives 4. Advancing `i`
      // also keeps the value from being read as a keyword in the next round.
      const std::string& value = words[++i];
      const auto stage = m_DescKeywords.find(value);
      if (stage != m_DescKeywords.end() && stage->second >= 2)
        m_Description.Type = static_cast<ShaderType>(stage->second - 2);
      else
        ReportError("Unknown Shader Type: " + value);
    }
    else if (key == "EntryPoint")
    {
      if (!hasValue)
      {
        ReportError("Missing Function name for EntryPoint");
        break;
      }
      m_Description.EntryPoint = words[++i];
    }
    else if (key == "Flag")
    {
      if (!hasValue)
      {
        ReportError("Missing Flag to set");
        break;
      }
      SetFlag(words[++i]);
    }
    else if (key == "{")
    {
      ++m_BraceBalance;
    }
    else if (key == "}")
    {
      --m_BraceBalance;
    }
  }
  // An opening brace takes the balance from 0 to 1 and its closing brace takes it back to 0, which
  // tells Preprocess that the block is over.
  return m_BraceBalance != 0;
}

void ShaderPreprocessor::SetFlag(const std::string& word)
{
  const auto flag = m_FlagNames.find(word);
  if (flag == m_FlagNames.end())
  {
    ReportError("\"" + word + "\" is not a known flag");
    return;
  }
  // The numbers in m_FlagNames index this array, so a new flag needs a larger Flags array as well
  // as a name.
  m_Description.Flags[static_cast<size_t>(flag->second)] = true;
}

// Converts the leading number of `value` and ignores what follows it, so "0.5f" gives 0.5. On
// failure the error is reported and `out` keeps its earlier value, so the sampler setting stays as
// it was.
bool ShaderPreprocessor::ReadFloat(const std::string& keyword, const std::string& value, float& out)
{
  const char* begin = value.c_str();
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this call's.
  errno = 0;
  const float number = std::strtof(begin, &end);
  if (end == begin)
  {
    ReportError(value + " is not a number for " + keyword);
    return false;
  }
  // ERANGE is also set for numbers too small to represent; those are accepted as the tiny or zero
  // result, and only overflow to infinity is refused.
  if (errno == ERANGE && std::isinf(number))
  {
    ReportError(value + " is out of range for " + keyword);
    return false;
  }
  out = number;
  return true;
}

// The whole-number counterpart of ReadFloat: base 10, trailing text ignored, `out` untouched on
// failure.
bool ShaderPreprocessor::ReadUnsigned(const std::string& keyword, const std::string& value,
                                      uint32_t& out)
{
  const char* begin = value.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long number = std::strtoul(begin, &end, 10);
  if (end == begin)
  {
    ReportError(value + " is not a number for " + keyword);
    return false;
  }
  // Both tests are needed because the width of unsigned long depends on the platform. With 64
  // bits, 4294967296 converts without ERANGE and the comparison catches it; with 32 bits the
  // comparison can't be true and ERANGE does the work.
  if (errno == ERANGE || number > 0xFFFFFFFFul)
  {
    ReportError(value + " is out of range for " + keyword);
    return false;
  }
  out = static_cast<uint32_t>(number);
  return true;
}

// Reads one line of a __SamplerDesc block and returns true while the block is open. Settings go to
// the sampler added last, so the order of names and settings matters. The value is the word right
// after the keyword, as in "Filter ANISOTROPIC".
bool ShaderPreprocessor::ReadSamplerDesc(const std::vector<std::string>& words)
{
  using Platform::Gpu::ComparisonFunc;
  using Platform::Gpu::Filter;
  using Platform::Gpu::TextureAddressMode;
  for (size_t i = 0; i < words.size(); ++i)
  {
    const auto keyword = m_SamplerKeywords.find(words[i]);
    if (keyword == m_SamplerKeywords.end())
      continue;
    const int32_t number = keyword->second;
    if (number == kOpen)
    {
      ++m_BraceBalance;
      continue;
    }
    if (number == kClose)
    {
      --m_BraceBalance;
      continue;
    }
    // From here on the keyword takes a value, which has to be on the same line; the braces were
    // dealt with above because they take none.
    if (i + 1 >= words.size())
    {
      ReportError("Missing data for " + keyword->first);
      break;
    }
    const std::string& value = words[++i];
    if (number == kStartSampler)
    {
      // The new sampler starts with the defaults of SamplerDesc, and a setting the block leaves
      // out keeps them.
      SamplerDescription sampler;
      sampler.Name = value;
      m_Description.Samplers.push_back(sampler);
      continue;
    }
    // A setting needs a sampler to act on.
    if (m_Description.Samplers.empty())
    {
      ReportError(keyword->first + " comes before the first __SamplerDesc and is ignored");
      continue;
    }
    Platform::Gpu::SamplerDesc& desc = m_Description.Samplers.back().Desc;
    switch (number)
    {
    // Value names must match exactly, letter case included. An unknown one is reported and leaves
    // the field as it was.
    case kFilter: {
      const auto filter = m_FilterNames.find(value);
      if (filter != m_FilterNames.end())
        desc.Filter = static_cast<Filter>(filter->second);
      else
        ReportError(value + " is not a D3D11_FILTER type");
      break;
    }
    case kAddressU:
    case kAddressV:
    case kAddressW: {
      const auto mode = m_AddressNames.find(value);
      if (mode == m_AddressNames.end())
      {
        ReportError(value + " is not a D3D11_TEXTURE_ADDRESS_MODE type");
        break;
      }
      const auto address = static_cast<TextureAddressMode>(mode->second);
      (number == kAddressU   ? desc.AddressU
       : number == kAddressV ? desc.AddressV
                             : desc.AddressW) = address;
      break;
    }
    case kComparisonFunc: {
      const auto comparison = m_ComparisonNames.find(value);
      if (comparison != m_ComparisonNames.end())
        desc.ComparisonFunc = static_cast<ComparisonFunc>(comparison->second);
      else
        ReportError(value + " is not a D3D11_COMPARISON_FUNC type");
      break;
    }
    case kMaxAnisotropy: ReadUnsigned(keyword->first, value, desc.MaxAnisotropy); break;
    case kMipLodBias: ReadFloat(keyword->first, value, desc.MipLODBias); break;
    case kMinLod: ReadFloat(keyword->first, value, desc.MinLOD); break;
    case kMaxLod: ReadFloat(keyword->first, value, desc.MaxLOD); break;
    // The border colour keywords are numbered 7 to 10, and the number less kBorderColor0 is the
    // component: "BorderColor[2]" is 9 and sets element 2.
    default:
      if (number >= kBorderColor0 && number <= kBorderColor3)
        ReadFloat(keyword->first, value, desc.BorderColor[number - kBorderColor0]);
      break;
    }
  }
  return m_BraceBalance != 0;
}

// Marks the file as failed even when m_Quiet suppresses the text, so Preprocess still returns
// false. Reading goes on after a report, so one pass can collect several errors in m_LastReport.
void ShaderPreprocessor::ReportError(const std::string& message)
{
  m_HasError = true;
  if (m_Quiet)
    return;
  const std::string text =
    "Error Preprocessing: " + m_SourceName + "(" + std::to_string(m_Line) + ")\n" + message + "\n";
  m_LastReport += text;
  if (m_PrintReports)
    std::cout << text << std::flush;
}

// Reports a failure of a later step than preprocessing, and does so whatever m_Quiet says. The
// text is added to m_LastReport, which is cleared only by Preprocess, so it follows the
// preprocessing errors of the same file.
void ShaderPreprocessor::ReportStageError(const std::string& stage, const std::string& message)
{
  const std::string text = "Error in " + stage + ": " + m_SourceName + "(" +
                           std::to_string(m_Line) + ")\n" + message + "\n";
  m_LastReport += text;
  if (m_PrintReports)
    std::cout << text << std::flush;
  m_HasError = true;
}

std::string ShaderPreprocessor::Profile(ShaderType stage, bool computeLighting)
{
  static const char* const kOn[] = {"vs_5_0", "gs_5_0", "hs_5_0", "ds_5_0", "ps_5_0", "cs_5_0"};
  static const char* const kOff[] = {"vs_4_0", "gs_4_0", "", "", "ps_4_0", ""};
  // The ShaderType number indexes both tables: Pixel is 4 and gives "ps_5_0" with compute
  // lighting, "ps_4_0" without. None is -1 and is turned away before the lookup.
  const int index = static_cast<int>(stage);
  if (index < 0 || index > 5)
    return "";
  return computeLighting ? kOn[index] : kOff[index];
}

// Gives the compiled code in `code`, which is left untouched on failure. m_IncludedFiles is
// replaced by the outcome's list in either case, so after a failed compilation it holds the files
// opened by that attempt.
bool ShaderPreprocessor::Compile(const std::string& source, const std::string& name,
                                 const std::string& entryPoint, ShaderType stage,
                                 std::shared_ptr<const Platform::ShaderBytecode>& code)
{
  m_IncludedFiles.clear();
  const Graphics::CompileRequest request = MakeRequest(source, name, entryPoint, stage);
  Graphics::CompileOutcome outcome;
  // Outcomes are matched by the full cache key. If the text, flags, folders or profile differ from
  // those queued, Take finds nothing and the stage is compiled here on the calling thread.
  if (!m_Ahead || !m_Ahead->Take(CacheKey(request), outcome))
    outcome = CompileNow(request);
  m_IncludedFiles = std::move(outcome.IncludedFiles);
  if (!outcome.Code)
  {
    ReportStageError("Compile",
                     "Error Compiling " + name + "\nErrors: \n" + outcome.Messages + "\n");
    return false;
  }
  code = outcome.Code;
  return true;
}

// Gathers the settings that can change between compilations into the request, so that CompileNow
// can work from the request alone and not read them while another thread changes them.
Graphics::CompileRequest ShaderPreprocessor::MakeRequest(const std::string& source,
                                                         const std::string& name,
                                                         const std::string& entryPoint,
                                                         ShaderType stage) const
{
  Graphics::CompileRequest request;
  request.Source = source;
  request.Name = name;
  request.EntryPoint = entryPoint;
  request.Profile = Profile(stage, Graphics::GraphicsEngine::Get().IsComputeLighting());
  request.Flags = m_CompileFlags;
  request.LocalDirectory = m_Include.GetLocalDirectory();
  request.SystemDirectory = m_Include.GetSystemDirectory();
  return request;
}

// Everything in the request goes into the key, along with the compiler's identity, so a change to
// any of it misses the cache. The contents of include files are not part of it; Store receives
// their sizes and hashes separately. The source comes last because it is free text of many lines.
std::string ShaderPreprocessor::CacheKey(const Graphics::CompileRequest& request) const
{
  return "compiler " + m_CompilerIdentity + "\nprofile " + request.Profile + "\nentry " +
         request.EntryPoint + "\nflags " + std::to_string(request.Flags) + "\nname " +
         request.Name + "\nlocal " + request.LocalDirectory + "\nsystem " +
         request.SystemDirectory + "\nsource\n" + request.Source;
}

// Runs on the workers and on the calling thread, possibly at the same time. It therefore changes
// no member of this object directly and keeps its results in locals; the cache and the compiler
// are the objects it shares between threads.
Graphics::CompileOutcome ShaderPreprocessor::CompileNow(
  const Graphics::CompileRequest& request) const
{
  Graphics::CompileOutcome outcome;
  const std::string key = CacheKey(request);
  // On a hit the include list comes from the cache and Messages stays empty, since the compiler
  // doesn't run.
  outcome.Code = m_Cache->Find(key, outcome.IncludedFiles);
  if (outcome.Code)
    return outcome;
  outcome.IncludedFiles.clear();
  // Each compilation has its own include handler, because the handler holds the buffers of the
  // files currently open and appends to the lists set below. Sharing m_Include would mix the
  // includes of stages compiled in parallel.
  Graphics::ShaderInclude includes(request.LocalDirectory, request.SystemDirectory);
  std::vector<Graphics::ShaderCache::IncludedFile> records;
  includes.SetIncludedFiles(&outcome.IncludedFiles);
  includes.SetIncludeRecords(&records);
  Platform::ShaderCompileResult result = m_Compiler->Compile(
    request.Source, request.Name, request.EntryPoint, request.Profile, &includes, request.Flags);
  outcome.Messages = std::move(result.Messages);
  outcome.Code = std::move(result.Code);
  // Only successes are stored, so a failing stage is compiled again the next time and gives its
  // messages again.
  if (outcome.Code)
    m_Cache->Store(key, *outcome.Code, records);
  return outcome;
}

// Starts workers on the requests, for Compile to collect from. Any earlier batch is ended first,
// and outcomes not yet taken from it are dropped. The functions passed on capture `this`, so the
// batch must not outlive this object.
void ShaderPreprocessor::CompileAhead(std::vector<Graphics::CompileRequest> requests)
{
  EndCompileAhead();
  if (requests.empty())
    return;
  const unsigned threads = Graphics::ShaderCompileAhead::ThreadsFor(requests.size());
  m_Ahead = std::make_unique<Graphics::ShaderCompileAhead>(
    std::move(requests),
    [this](const Graphics::CompileRequest& request) { return CompileNow(request); },
    [this](const Graphics::CompileRequest& request) { return CacheKey(request); }, threads);
}

// Destroying the batch waits for the stages being compiled and drops the rest. With no batch this
// does nothing, so it can be called at any time from the owning thread.
void ShaderPreprocessor::EndCompileAhead()
{
  m_Ahead.reset();
}

void ShaderPreprocessor::SetCacheFolder(const std::string& folder)
{
  // The workers read m_Cache without a lock, so they have to end before it is replaced.
  EndCompileAhead();
  m_Cache = std::make_unique<Graphics::ShaderCache>(folder);
}

// Gives a pointer into `code` itself, not a copy. It doesn't keep the bytecode alive, so the
// caller must hold a shared_ptr to it for as long as the reflection is used.
bool ShaderPreprocessor::Reflect(const std::string& name,
                                 const std::shared_ptr<const Platform::ShaderBytecode>& code,
                                 const Platform::ShaderReflection** reflection)
{
  if (!code)
  {
    // The result code of a missing interface (E_FAIL), as a signed number.
    ReportStageError("Reflect", "Error Reflecting " + name +
                                  "\nError Code: " + std::to_string(-2147467259) + "\n");
    *reflection = nullptr;
    return false;
  }
  *reflection = &code->Reflection;
  return true;
}
