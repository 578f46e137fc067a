#pragma once
#include <map>
#include <string>

namespace Meta
{
class Data;
}

namespace Math
{
class Color;
class Vector2D;
class Vector3D;
}

namespace Graphics
{
class ShaderProgram;
}

class GpuParticleEmitter;
struct ParticleRecord;

// One behaviour of an emitter's particles.  Most attributes bring HLSL code
// for the emitter's update shader: blocks of their template file
// "TemplateShaders/<short name>.hlsl" of the data folder, cut by tag
// ("<<Tag>>" code "<<>>"), with the property markers ("<<Property>>")
// replaced by the property values as HLSL literals.  Every update they set
// their properties as shader constants of the same names; an attribute may
// also change a particle when it is spawned.  The watched template is read
// again when it changes, and the emitter's update shader regenerated.
class ParticleAttribute
{
public:
  ParticleAttribute() = default;
  ParticleAttribute& operator=(const ParticleAttribute&) = delete;
  // Ends the watch of the template.
  virtual ~ParticleAttribute();

  // Joins the emitter: reads the template and writes the property values
  // into it (the base only stores the emitter).
  virtual void Attach(GpuParticleEmitter* emitter);
  // A copy owned by an instance's emitter: the code blocks and properties,
  // never a watch.
  virtual ParticleAttribute* Clone() const;
  virtual void BindConstants(Graphics::ShaderProgram& program) const;
  virtual void OnSpawn(ParticleRecord& particle) const;
  virtual const Meta::Data* GetType() const { return nullptr; }
  virtual std::string ShortName() const { return "NULL"; }

  // Reads "TemplateShaders/<name>.hlsl" of the data folder into m_Source
  // (empty, and reported naming the file, the system's reason and the
  // emitter, when it cannot be read); the first call watches the file.
  void LoadTemplate(const std::string& name);
  // Replaces every marker "<<property>>" of m_Source by the value's literal.
  void ReplaceMarkers(const std::string& property, float value);
  void ReplaceMarkers(const std::string& property, bool value);
  void ReplaceMarkers(const std::string& property, const Math::Vector2D& value);
  void ReplaceMarkers(const std::string& property, const Math::Vector3D& value);
  void ReplaceMarkers(const std::string& property, const Math::Color& value);
  // Cuts m_Source into the tagged blocks of m_Code (a later block of a tag
  // replaces an earlier one), noting where each block begins in the file.
  // A template that ends inside a marker or a block (cut short) gives no
  // blocks at all: false, with an ERROR naming the file and the line.
  bool CutTemplate();
  // The block of the tag, or an empty text.
  std::string GetCode(const std::string& tag) const;
  // The line of the template file on which the block of the tag begins (the
  // line of its tag marker); 0 when there is no such block.
  int GetCodeLine(const std::string& tag) const;
  // The template's file in the data folder: "TemplateShaders/<name>.hlsl".
  std::string TemplateName() const;
  // The watch's callback: attach again, cut again, regenerate the emitter's
  // update shader once it has been generated.  A template that cannot be
  // read or was cut short keeps the blocks read before.
  void ReloadTemplate();

  // HLSL literals: "0.500000", "1"/"0", "float2(x,y);", "float3(x,y,z);",
  // "float4(r,g,b,a);".
  static std::string Literal(float value);
  static std::string Literal(bool value);
  static std::string Literal(const Math::Vector2D& value);
  static std::string Literal(const Math::Vector3D& value);
  static std::string Literal(const Math::Color& value);

  std::string m_Source;
  std::string m_Name;
  bool m_Loaded = false;
  // The last LoadTemplate read its file.
  bool m_TemplateRead = false;
  std::map<std::string, std::string> m_Code;
  GpuParticleEmitter* m_Emitter = nullptr;
  // The line of the template file on which each block of m_Code begins.
  std::map<std::string, int> m_CodeLines;

protected:
  // The emitter as reports name it.
  std::string Owner() const;

  // The base part of a clone: name, code blocks and the loaded flag; no
  // source, no emitter (the cloning emitter sets it), no watch.
  ParticleAttribute(const ParticleAttribute& other)
    : m_Name(other.m_Name), m_Loaded(other.m_Loaded), m_Code(other.m_Code),
      m_CodeLines(other.m_CodeLines)
  {
  }

private:
  void ReplaceMarkerText(const std::string& property, const std::string& literal);
};
