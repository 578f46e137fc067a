#include "particles/ParticleAttribute.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"
#include "engine/FileWatcher.h"
#include "math/Color.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "particles/GpuParticleEmitter.h"
#include "particles/ParticleUpdateShader.h"

#include <algorithm>
#include <cstdio>

namespace
{
const char kOpen[] = "<<";
const char kClose[] = ">>";
const char kEnd[] = "<<>>";

std::string Number(float value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
  return text;
}

// A template's file in the data folder, and its path.
std::string TemplateFile(const std::string& name)
{
  return "TemplateShaders/" + name + ".hlsl";
}
std::string TemplatePath(const std::string& name)
{
  return Util::File::GetDataDirectory() + TemplateFile(name);
}
}

ParticleAttribute::~ParticleAttribute()
{
  if (FileWatcher::Exists())
    FileWatcher::Get().RemoveOwner(this);
}

void ParticleAttribute::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
}

ParticleAttribute* ParticleAttribute::Clone() const
{
  return new ParticleAttribute(*this);
}

void ParticleAttribute::BindConstants(Graphics::ShaderProgram&) const {}

void ParticleAttribute::OnSpawn(ParticleRecord&) const {}

void ParticleAttribute::LoadTemplate(const std::string& name)
{
  m_Name = name;
  const std::string path = TemplatePath(name);
  if (!m_Loaded)
    FileWatcher::Get().AddFile(
      path, false, [this](const std::string&) { ReloadTemplate(); }, this);
  m_Source.clear();
  m_Code.clear();
  m_CodeLines.clear();
  if (!Util::ReadTextFile(path, m_Source))
  {
    EH_ERROR("\"" + path + "\", the template of the attribute " + name + " of " +
             (m_Emitter ? m_Emitter->Description() : std::string("no emitter")) +
             ", cannot be read: the attribute adds no code to the emitter's update shader");
    return;
  }
  m_Loaded = true;
}

void ParticleAttribute::ReplaceMarkerText(const std::string& property, const std::string& literal)
{
  std::string result;
  size_t at = 0;
  while (true)
  {
    const size_t open = m_Source.find(kOpen, at);
    const size_t close =
      open == std::string::npos ? std::string::npos : m_Source.find(kClose, open + 2);
    if (close == std::string::npos)
      break;
    result.append(m_Source, at, open - at);
    if (m_Source.compare(open + 2, close - open - 2, property) == 0)
      result += literal;
    else
      result.append(m_Source, open, close + 2 - open);
    at = close + 2;
  }
  result.append(m_Source, at, std::string::npos);
  m_Source = std::move(result);
}

void ParticleAttribute::ReplaceMarkers(const std::string& property, float value)
{
  ReplaceMarkerText(property, Literal(value));
}
void ParticleAttribute::ReplaceMarkers(const std::string& property, bool value)
{
  ReplaceMarkerText(property, Literal(value));
}
void ParticleAttribute::ReplaceMarkers(const std::string& property, const Math::Vector2D& value)
{
  ReplaceMarkerText(property, Literal(value));
}
void ParticleAttribute::ReplaceMarkers(const std::string& property, const Math::Vector3D& value)
{
  ReplaceMarkerText(property, Literal(value));
}
void ParticleAttribute::ReplaceMarkers(const std::string& property, const Math::Color& value)
{
  ReplaceMarkerText(property, Literal(value));
}

void ParticleAttribute::CutTemplate()
{
  size_t at = 0;
  while (true)
  {
    const size_t open = m_Source.find(kOpen, at);
    if (open == std::string::npos)
      return;
    const size_t close = m_Source.find(kClose, open + 2);
    if (close == std::string::npos)
      return;
    const size_t end = m_Source.find(kEnd, close + 2);
    if (end == std::string::npos)
      return;
    const std::string tag = m_Source.substr(open + 2, close - open - 2);
    m_Code[tag] = m_Source.substr(close + 2, end - close - 2);
    m_CodeLines[tag] =
      1 + static_cast<int>(std::count(m_Source.begin(), m_Source.begin() + open, '\n'));
    at = end + 4;
  }
}

std::string ParticleAttribute::GetCode(const std::string& tag) const
{
  const auto found = m_Code.find(tag);
  return found == m_Code.end() ? std::string() : found->second;
}

int ParticleAttribute::GetCodeLine(const std::string& tag) const
{
  const auto found = m_CodeLines.find(tag);
  return found == m_CodeLines.end() ? 0 : found->second;
}

std::string ParticleAttribute::TemplateName() const
{
  return TemplateFile(m_Name);
}

void ParticleAttribute::ReloadTemplate()
{
  Attach(m_Emitter);
  CutTemplate();
  if (m_Emitter && m_Emitter->m_UpdateShader && m_Emitter->m_UpdateShader->m_Compiled)
    m_Emitter->m_UpdateShader->Generate();
}

std::string ParticleAttribute::Literal(float value)
{
  return Number(value);
}

std::string ParticleAttribute::Literal(bool value)
{
  return value ? "1" : "0";
}

std::string ParticleAttribute::Literal(const Math::Vector2D& value)
{
  return "float2(" + Number(value.x) + "," + Number(value.y) + ");";
}

std::string ParticleAttribute::Literal(const Math::Vector3D& value)
{
  return "float3(" + Number(value.x) + "," + Number(value.y) + "," + Number(value.z) + ");";
}

std::string ParticleAttribute::Literal(const Math::Color& value)
{
  return "float4(" + Number(value.r) + "," + Number(value.g) + "," + Number(value.b) + "," +
         Number(value.a) + ");";
}
