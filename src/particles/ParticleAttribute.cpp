/*
 * Turns an HLSL template into tagged blocks of code with an attribute's property values written
 * in. The text passes through m_Source: LoadTemplate fills it, the ReplaceMarkers overloads
 * rewrite it, and CutTemplate splits it into m_Code, from which GetCode answers. Replacing has to
 * come before cutting, because the blocks are copies that later replacements don't reach.
 * ReloadTemplate repeats the sequence and puts the earlier text and blocks back if it fails.
 */
#include "particles/ParticleAttribute.h"

#include "core/FilePlace.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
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
// Property markers, block tags and end markers share one syntax; an end marker is a marker with an
// empty name. The offsets 2 and 4 below are the lengths of these texts.
const char kOpen[] = "<<";
const char kClose[] = ">>";
const char kEnd[] = "<<>>";

std::string Number(float value)
{
  char text[64];
  // Six decimals are kept: 0.5 gives "0.500000", but 0.0000001 gives "0.000000".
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
  // The watch's callback holds this object's address, so it must be gone before the object is.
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
  // Old blocks go before the read, so a failed read can't leave an earlier template's code behind;
  // ReloadTemplate takes copies first for that reason.
  m_Source.clear();
  m_Code.clear();
  m_CodeLines.clear();
  Util::ReadFailure failure;
  m_TemplateRead = Util::ReadTextFile(path, m_Source, &failure);
  if (!m_TemplateRead)
  {
    EH_ERROR(Util::CannotRead("template shader", path, failure) + "; the attribute " + name +
             " of " + Owner() + " adds no code to the emitter's update shader.");
    return;
  }
  m_Loaded = true;
}

std::string ParticleAttribute::Owner() const
{
  return m_Emitter ? m_Emitter->Description() : std::string("no emitter");
}

void ParticleAttribute::ReplaceMarkerText(const std::string& property, const std::string& literal)
{
  // Copies the text piece by piece and never scans an inserted literal again. For "Size",
  // "a<<Size>>b<<>>" has open 1 and close 7, so four characters are compared and match; the walk
  // goes on at 9 and copies "<<>>" unchanged. A block tag spelled like a property would be
  // replaced too, so the two must differ.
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

bool ParticleAttribute::CutTemplate()
{
  m_Code.clear();
  m_CodeLines.clear();
  std::map<std::string, std::string> code;
  std::map<std::string, int> lines;
  size_t at = 0;
  while (true)
  {
    const size_t open = m_Source.find(kOpen, at);
    if (open == std::string::npos)
      break;
    const size_t close = m_Source.find(kClose, open + 2);
    // An end marker outside a block opens nothing.
    if (close == open + 2)
    {
      at = close + 2;
      continue;
    }
    // npos is passed on rather than searched from, since npos + 2 would wrap round to 1. One test
    // then covers an unclosed marker and an unclosed block.
    const size_t end = close == std::string::npos ? close : m_Source.find(kEnd, close + 2);
    // Literals hold no line breaks, so counting in the replaced text still gives the file's line.
    const int line =
      1 + static_cast<int>(std::count(m_Source.begin(), m_Source.begin() + open, '\n'));
    if (end == std::string::npos)
    {
      // A template cut short (a save still being written) would give the
      // blocks before the cut and lose the rest without a word: it gives none.
      EH_ERROR("The template shader ends inside the marker or block that opens at line " +
               std::to_string(line) + ": it was cut short.  The attribute " + m_Name + " of " +
               Owner() + " adds no code from it until it is whole." +
               Util::PlaceText(TemplatePath(m_Name), static_cast<std::size_t>(line)));
      return false;
    }
    const std::string tag = m_Source.substr(open + 2, close - open - 2);
    // In "<<Tag>>x<<>>" close is 5 and end is 8, so the block is the 8 - 5 - 2 = 1 character at 7.
    // Other markers left inside a block stay in its code.
    code[tag] = m_Source.substr(close + 2, end - close - 2);
    lines[tag] = line;
    at = end + 4;
  }
  m_Code = std::move(code);
  m_CodeLines = std::move(lines);
  return true;
}

std::string ParticleAttribute::GetCode(const std::string& tag) const
{
  const auto found = m_Code.find(tag);
  return found == m_Code.end() ? std::string() : found->second;
}

int ParticleAttribute::GetCodeLine(const std::string& tag) const
{
  // Lines count from 1, so 0 tells a missing block from an empty one, which GetCode can't.
  const auto found = m_CodeLines.find(tag);
  return found == m_CodeLines.end() ? 0 : found->second;
}

std::string ParticleAttribute::TemplateName() const
{
  return TemplateFile(m_Name);
}

void ParticleAttribute::ReloadTemplate()
{
  // A change that cannot be read or was cut short (a save still being
  // written) keeps the code read before; the complete write loads it again.
  std::string source = m_Source;
  std::map<std::string, std::string> code = m_Code;
  std::map<std::string, int> lines = m_CodeLines;
  Attach(m_Emitter);
  // The read has to be checked first: a failed one leaves m_Source empty, and CutTemplate accepts
  // an empty text as whole.
  if (!m_TemplateRead || !CutTemplate())
  {
    m_Source = std::move(source);
    m_Code = std::move(code);
    m_CodeLines = std::move(lines);
    EH_WARNING("The attribute " + m_Name + " of " + Owner() +
               " keeps the template read before: " + TemplatePath(m_Name));
    return;
  }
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
  // The semicolon is part of vector and colour literals, so such a marker ends its statement:
  // "float2 s = <<Size>>" with (1, 2) becomes "float2 s = float2(1.000000,2.000000);".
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
