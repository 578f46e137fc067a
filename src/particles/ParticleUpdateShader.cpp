#include "particles/ParticleUpdateShader.h"

#include "core/Files.h"
#include "engine/FileWatcher.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleAttribute.h"

#include <fstream>
#include <sstream>

namespace
{
// Generated programs are not kept by the shader manager; their id only
// tells them apart in reports.
constexpr uint32_t kGeneratedProgramId = 0xFFFFFF00u;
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
  return Util::File::GetDataDirectory() + "TemplateShaders/UpdateParticle.hlsl";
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
    if (m_Emitter)
      for (const auto& attribute : m_Emitter->m_Attributes)
        result += attribute->GetCode(tag);
    at = close + 2;
  }
  result.append(text, at, std::string::npos);
  return result;
}

void ParticleUpdateShader::Generate()
{
  m_Source.clear();
  std::ifstream file(TemplatePath(), std::ios::binary);
  if (file)
  {
    std::ostringstream text;
    text << file.rdbuf();
    m_Source = text.str();
  }
  m_Source = ExpandTags(m_Source);
  m_Program.reset();
  m_Shader.reset();
  m_Program = std::make_unique<Graphics::ShaderProgram>(kGeneratedProgramId);
  m_Shader = std::make_unique<Graphics::Shader>(m_Source, Graphics::Shader::FromMemory());
  m_Program->SetComputeShader(m_Shader.get());
  m_Compiled = true;
}
