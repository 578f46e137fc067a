#pragma once
#include <memory>
#include <string>

namespace Graphics
{
class Shader;
class ShaderProgram;
}

class GpuParticleEmitter;

// The generated update compute shader of one archetype emitter, shared by
// the emitters of its instances.  The text is the master template
// "TemplateShaders/UpdateParticle.hlsl" of the data folder with every tag
// "<<Tag>>" replaced by the code blocks of that tag from the emitter's
// attributes, in their list order.  The master template is watched: a
// change generates the shader again.
class ParticleUpdateShader
{
public:
  explicit ParticleUpdateShader(GpuParticleEmitter* emitter);
  // Ends the watch; deletes the shader and the program.
  ~ParticleUpdateShader();
  ParticleUpdateShader(const ParticleUpdateShader&) = delete;
  ParticleUpdateShader& operator=(const ParticleUpdateShader&) = delete;

  // Watches the master template and generates the shader at once.
  void WatchTemplate();
  // Reads the master template, expands its tags and compiles the result
  // into a new compute shader and program.  When the template cannot be
  // read or the result does not compile, a working shader generated before
  // stays in use (reported).
  void Generate();
  // The master template text with its tags replaced by the attributes' code.
  std::string ExpandTags(const std::string& text) const;
  // The path of the master template in the data folder.
  static std::string TemplatePath();

  bool m_Compiled = false;
  std::unique_ptr<Graphics::Shader> m_Shader;
  std::string m_Source;
  std::unique_ptr<Graphics::ShaderProgram> m_Program;
  GpuParticleEmitter* m_Emitter = nullptr;
};
