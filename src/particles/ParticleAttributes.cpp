/*
 * Carries attribute properties into the update shader by two routes: Attach writes them as
 * literals into the freshly loaded template, and BindConstants sets them as constants of the
 * program. One name ties marker, constant and type record together, and a marker or constant that
 * isn't found is passed over without a report, so the spellings must change together. Attach stops
 * before cutting; CutTemplate has to follow, as in ReloadTemplate. The random colour uses neither
 * route and writes straight into a new particle's record.
 */
#include "particles/ParticleAttributes.h"

#include "core/Random.h"
#include "graphics/ShaderProgram.h"
#include "particles/ParticleRecord.h"
#include "reflection/Registrar.h"

#include <numeric>

namespace
{
// Writes a property into the update program's constant of its name (only
// when the constant's size matches the value).
template <class V>
void SetConstant(Graphics::ShaderProgram& program, const char* name, const V& value)
{
  // Constants are looked up by bare name in a program that an emitter's attributes share, so
  // property names must stay distinct between attributes.
  if (Graphics::ProgramVariable* variable = program.FindVariable(name))
    program.SetVariable(*variable, value);
}
}

// ---- attributes with templates ---------------------------------------------------------

void ParticleAttribute_Acceleration::Attach(GpuParticleEmitter* emitter)
{
  // Set first because a failed read names the emitter in its report through Owner.
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  // Must follow LoadTemplate, which refills m_Source. (0, -9.8, 0) is written as
  // "float3(0.000000,-9.800000,0.000000);".
  ReplaceMarkers("Acceleration", Acceleration);
}

void ParticleAttribute_Acceleration::BindConstants(Graphics::ShaderProgram& program) const
{
  // The literal stays as it was at the last Attach; this passes on the value the property has now.
  SetConstant(program, "Acceleration", Acceleration);
}

void ParticleAttribute_DepthCollision::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  // Written as 1 or 0 with no semicolon, unlike the vector and colour literals.
  ReplaceMarkers("IsOn", IsOn);
}

void ParticleAttribute_DepthCollision::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "IsOn", IsOn);
}

void ParticleAttribute_InitialColor::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  ReplaceMarkers("Color", Color);
}

void ParticleAttribute_InitialColor::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "Color", Color);
}

void ParticleAttribute_ColorOverLife::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  ReplaceMarkers("BeginColor", BeginColor);
  ReplaceMarkers("EndColor", EndColor);
}

void ParticleAttribute_ColorOverLife::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "BeginColor", BeginColor);
  SetConstant(program, "EndColor", EndColor);
}

void ParticleAttribute_InitialSize::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  // Names are compared whole, so a marker such as <<BeginSize>> is left alone.
  ReplaceMarkers("Size", Size);
}

void ParticleAttribute_InitialSize::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "Size", Size);
}

void ParticleAttribute_SizeOverLife::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  ReplaceMarkers("BeginSize", BeginSize);
  ReplaceMarkers("EndSize", EndSize);
}

void ParticleAttribute_SizeOverLife::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "BeginSize", BeginSize);
  SetConstant(program, "EndSize", EndSize);
}

void ParticleAttribute_ChangingSizeOverLife::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  ReplaceMarkers("StartBeginSize", StartBeginSize);
  ReplaceMarkers("StartEndSize", StartEndSize);
  ReplaceMarkers("FinalBeginSize", FinalBeginSize);
  ReplaceMarkers("FinalEndSize", FinalEndSize);
  // The one scalar here: its literal brings no semicolon, while those of the four sizes do.
  ReplaceMarkers("totalTime", totalTime);
}

void ParticleAttribute_ChangingSizeOverLife::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "StartBeginSize", StartBeginSize);
  SetConstant(program, "StartEndSize", StartEndSize);
  SetConstant(program, "FinalBeginSize", FinalBeginSize);
  SetConstant(program, "FinalEndSize", FinalEndSize);
  SetConstant(program, "totalTime", totalTime);
}

void ParticleAttribute_Vortex::Attach(GpuParticleEmitter* emitter)
{
  m_Emitter = emitter;
  LoadTemplate(ShortName());
  ReplaceMarkers("Strength", Strength);
}

void ParticleAttribute_Vortex::BindConstants(Graphics::ShaderProgram& program) const
{
  SetConstant(program, "Strength", Strength);
}

// ---- random colour ------------------------------------------------------------------------

size_t ParticleAttribute_RandomColor::PickIndex(float r) const
{
  // Subtracts weights until the draw is used up, so a colour's share is its weight over the total.
  // With weights 1, 2, 1 and r = 2.5, r becomes 1.5, then -0.5, giving index 1. A draw of exactly
  // 1 still gives index 0, and a draw of 0 skips the walk and gives the first colour. m_Colors
  // must not be empty, as size() - 1 would wrap; OnSpawn checks this.
  size_t index = 0;
  if (r > 0.0f)
    while (index < m_ColorWeights.size())
    {
      r -= m_ColorWeights[index];
      if (r <= 0.0f)
        break;
      ++index;
    }
  // More weights than colours (or a walk past the last weight) stop at the
  // last colour.
  return std::min(index, m_Colors.size() - 1);
}

void ParticleAttribute_RandomColor::OnSpawn(ParticleRecord& particle) const
{
  // Opaque black remains when the list is empty; the record's colour is overwritten in either
  // case.
  Math::Color color(0.0f, 0.0f, 0.0f, 1.0f);
  if (!m_Colors.empty())
  {
    // The weights need not add up to 1, because the draw spans their sum. Starting from 0.0f keeps
    // the sum in float; an int 0 would drop the fraction at each step.
    const float total = std::accumulate(m_ColorWeights.begin(), m_ColorWeights.end(), 0.0f);
    color = m_Colors[PickIndex(Util::RandomFloat(0.0f, total))];
  }
  particle.Color[0] = color.r;
  particle.Color[1] = color.g;
  particle.Color[2] = color.b;
  particle.Color[3] = color.a;
}

// ---- registration -------------------------------------------------------------------------

template <>
void Meta::Register<ParticleAttribute_Acceleration>(Meta::Data& record)
{
  using A = ParticleAttribute_Acceleration;
  // The record carries the full class name; ShortName gives the part after the underscore, which
  // also names the template file.
  Meta::Registrar<A> r(record, "ParticleAttribute_Acceleration");
  r.ValueHandler();
  // The compiler checks the member pointer but not the string, which has to equal the marker and
  // constant names used above.
  r.AddMember("Acceleration", &A::Acceleration).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_DepthCollision>(Meta::Data& record)
{
  using A = ParticleAttribute_DepthCollision;
  Meta::Registrar<A> r(record, "ParticleAttribute_DepthCollision");
  r.ValueHandler();
  r.AddMember("IsOn", &A::IsOn).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_InitialColor>(Meta::Data& record)
{
  using A = ParticleAttribute_InitialColor;
  Meta::Registrar<A> r(record, "ParticleAttribute_InitialColor");
  r.ValueHandler();
  r.AddMember("Color", &A::Color).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_ColorOverLife>(Meta::Data& record)
{
  using A = ParticleAttribute_ColorOverLife;
  Meta::Registrar<A> r(record, "ParticleAttribute_ColorOverLife");
  r.ValueHandler();
  r.AddMember("BeginColor", &A::BeginColor).SetSerialize();
  r.AddMember("EndColor", &A::EndColor).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_InitialSize>(Meta::Data& record)
{
  using A = ParticleAttribute_InitialSize;
  Meta::Registrar<A> r(record, "ParticleAttribute_InitialSize");
  r.ValueHandler();
  r.AddMember("Size", &A::Size).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_SizeOverLife>(Meta::Data& record)
{
  using A = ParticleAttribute_SizeOverLife;
  Meta::Registrar<A> r(record, "ParticleAttribute_SizeOverLife");
  r.ValueHandler();
  r.AddMember("BeginSize", &A::BeginSize).SetSerialize();
  r.AddMember("EndSize", &A::EndSize).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_ChangingSizeOverLife>(Meta::Data& record)
{
  using A = ParticleAttribute_ChangingSizeOverLife;
  Meta::Registrar<A> r(record, "ParticleAttribute_ChangingSizeOverLife");
  r.ValueHandler();
  r.AddMember("StartBeginSize", &A::StartBeginSize).SetSerialize();
  r.AddMember("StartEndSize", &A::StartEndSize).SetSerialize();
  r.AddMember("FinalBeginSize", &A::FinalBeginSize).SetSerialize();
  r.AddMember("FinalEndSize", &A::FinalEndSize).SetSerialize();
  // The lower-case first letter matters, as markers are compared character by character.
  r.AddMember("totalTime", &A::totalTime).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_Vortex>(Meta::Data& record)
{
  using A = ParticleAttribute_Vortex;
  Meta::Registrar<A> r(record, "ParticleAttribute_Vortex");
  r.ValueHandler();
  r.AddMember("Strength", &A::Strength).SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<ParticleAttribute_RandomColor>(Meta::Data& record)
{
  using A = ParticleAttribute_RandomColor;
  Meta::Registrar<A> r(record, "ParticleAttribute_RandomColor");
  r.ValueHandler();
  // The two lists are matched by position: weight i belongs to colour i. Both are registered with
  // SetExpose, where the other attributes use SetSerialize.
  r.AddMember("m_Colors", &A::m_Colors).SetExpose();
  r.AddMember("m_ColorWeights", &A::m_ColorWeights).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
