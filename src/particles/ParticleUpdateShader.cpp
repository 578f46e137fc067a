#include "particles/ParticleUpdateShader.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/TextFile.h"
#include "engine/FileWatcher.h"
#include "graphics/Shader.h"
#include "graphics/ShaderPreprocessor.h"
#include "graphics/ShaderProgram.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttribute.h"
#include "platform/StopSignal.h"

#include <algorithm>

namespace
{
// Generated programs are not kept by the shader manager; their id only
// tells them apart in reports.
constexpr uint32_t kGeneratedProgramId = 0xFFFFFF00u;
// The master template in the data folder; the generated stage's name.
const std::string kTemplateName = "TemplateShaders/UpdateParticle.hlsl";

// True when only blanks stand between the last line break of the text (or
// its start) and its end.
bool StartsItsLine(const std::string& text)
{
  const size_t last = text.find_last_not_of(" \t");
  return last == std::string::npos || text[last] == '\n';
}

void EndLine(std::string& text)
{
  if (!text.empty() && text.back() != '\n')
    text += '\n';
}

// "#line <line> "<file>"": the next line is that line of that file.
std::string LineDirective(int line, const std::string& file)
{
  return "#line " + std::to_string(line) + " \"" + file + "\"\n";
}
}

ParticleUpdateShader::ParticleUpdateShader(GpuParticleEmitter* emitter) : m_Emitter(emitter) {}

ParticleUpdateShader::~ParticleUpdateShader()
{
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveOwner(this);
  // The program leaves its stage before the stage goes.
  m_Program.reset();
  m_Shader.reset();
}

std::string ParticleUpdateShader::TemplatePath()
{
  return Util::File::GetDataDirectory() + kTemplateName;
}

void ParticleUpdateShader::WatchTemplate()
{
  FileWatcher::Get().AddFile(
    TemplatePath(), true, [this](const std::string&) { Generate(); }, this);
}

std::string ParticleUpdateShader::ExpandTags(const std::string& text) const
{
  std::string result;
  size_t at = 0;
  while (true)
  {
    const size_t open = text.find("<<", at);
    const size_t close = open == std::string::npos ? std::string::npos : text.find(">>", open + 2);
    if (close == std::string::npos)
      break;
    result.append(text, at, open - at);
    const std::string tag = text.substr(open + 2, close - open - 2);
    // A tag that stands at the start of its line takes line directives
    // around each block, so that the compiler's messages name the template
    // file and its own line; one within a line takes the code as it is.
    const bool ownLine = StartsItsLine(result);
    bool directed = false;
    if (m_Emitter)
      for (const auto& attribute : m_Emitter->m_Attributes)
      {
        const std::string code = attribute->GetCode(tag);
        if (code.empty())
          continue;
        if (ownLine)
        {
          EndLine(result);
          result += LineDirective(attribute->GetCodeLine(tag), attribute->TemplateName());
          directed = true;
        }
        result += code;
      }
    if (directed)
    {
      EndLine(result);
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + open, '\n'));
      result += LineDirective(line, kTemplateName);
    }
    at = close + 2;
  }
  result.append(text, at, std::string::npos);
  return result;
}

void ParticleUpdateShader::Generate()
{
  m_Compiled = true;
  const std::string owner = m_Emitter ? m_Emitter->Description() : std::string("no emitter");
  // A shader that works is kept when the new text cannot be read or does
  // not compile (a template saved half-written, a slip in an edit): the
  // particles move as before until the text is mended.
  const bool working = m_Program && m_Shader && m_Shader->IsValid();
  const char* const kept = "; the update shader generated before stays in use";
  std::string text;
  Util::ReadFailure failure;
  if (!Util::ReadTextFile(TemplatePath(), text, &failure))
  {
    // Without the master template there is nothing to compile: the
    // emitter's particles are not simulated until the file is back.
    EH_ERROR(
      Util::CannotRead("master template of the particle update shaders", TemplatePath(), failure) +
      (working ? kept + std::string(" by ") + owner
               : "; " + owner + " has no update shader, so its particles never move"));
    if (!working)
    {
      m_Source.clear();
      m_Program.reset();
      m_Shader.reset();
    }
    return;
  }
  std::string source = ExpandTags(text);
  auto program = std::make_unique<Graphics::ShaderProgram>(kGeneratedProgramId);
  auto shader =
    std::make_unique<Graphics::Shader>(source, Graphics::Shader::FromMemory(), kTemplateName);
  program->SetComputeShader(shader.get());
  if (!shader->IsValid())
  {
    // A compilation that a stop signal cut short is no failure of the
    // templates: the game ends without the shader.
    if (!Platform::StopSignal::Pending())
      EH_ERROR("The update shader of " + owner + " (" + kTemplateName +
               " with its attributes' templates) does not compile" +
               (working ? std::string(kept) : std::string(", so its particles never move")) +
               ":\n" + ShaderPreprocessor::Get().m_LastReport);
    if (working)
    {
      // The program leaves its stage before the stage goes.
      program.reset();
      return;
    }
  }
  // The program leaves its stage before the stage goes.
  m_Program.reset();
  m_Shader.reset();
  m_Source = std::move(source);
  m_Shader = std::move(shader);
  m_Program = std::move(program);
}
