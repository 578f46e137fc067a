#pragma once
#include "graphics/ShaderDescription.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class Shader;
class ShaderProgram;
class VariableTable;

// The stages of a five-stage program, each the index the shader manager gave
// for the name (kNoShader for a name no shader of that stage has).  Keys are
// ordered over vertex, pixel, geometry, hull, domain.
struct ProgramKey
{
  uint32_t Vertex = 0xFFFFFFFFu;
  uint32_t Geometry = 0xFFFFFFFFu;
  uint32_t Hull = 0xFFFFFFFFu;
  uint32_t Domain = 0xFFFFFFFFu;
  uint32_t Pixel = 0xFFFFFFFFu;

  bool operator<(const ProgramKey& other) const;
};

// Every stage shader of the data folder's "Shaders/" folder, compiled once at
// start-up and filed under its stage and its lower-case name, and the shader
// programs made of them.  Every file in a sub-folder (at any depth) is one
// stage; files that lie directly in "Shaders/" are include files only.  When
// two stages of one stage type share a name, the first loaded is the one
// found.  Programs are made on the first request of a combination and kept
// for the run; unknown names give absent stages, and a program without a
// vertex or pixel stage stays invalid.
class ShaderManager
{
public:
  static constexpr uint32_t kNoShader = 0xFFFFFFFFu;
  static constexpr int kStageCount = 6;

  // `globals` is the table programs link with (null: the graphics
  // engine's).  The shader folder is the data folder followed by "Shaders/":
  // the given one, or the program's as it is when the shaders load.
  explicit ShaderManager(VariableTable* globals = nullptr);
  ShaderManager(const std::string& dataFolder, VariableTable* globals);
  ~ShaderManager();
  ShaderManager(const ShaderManager&) = delete;
  ShaderManager& operator=(const ShaderManager&) = delete;

  // Compiles every stage below the shader folder, sub-folder by sub-folder
  // in enumeration order; failures are printed by the compiler and the
  // stage is kept (invalid) until its file is fixed.
  void LoadShaders();

  // The index of a stage shader of a name (any letter case); kNoShader when
  // none of that stage has it.
  uint32_t GetShaderIndex(const std::string& name, uint32_t stage) const;
  // Never null; the same program for the same resolved stages.
  ShaderProgram* GetShaderProgram(const std::string& vertex, const std::string& geometry,
                                  const std::string& hull, const std::string& domain,
                                  const std::string& pixel);
  // Never null; cached by the name exactly as given.
  ShaderProgram* GetComputeProgram(const std::string& name);

  // The include lists of the shader stages (kept by the graphics engine).
  void AddShaderInclude(const std::string& path, Shader* shader);
  void RemoveShaderInclude(const std::string& path, Shader* shader);

  const std::string& GetShaderFolder() const { return m_ShaderFolder; }
  const std::vector<std::unique_ptr<Shader>>& GetStageList(uint32_t stage) const
  {
    return m_Stages[stage];
  }
  // Stages whose file never told its stage (unreadable or without a
  // description); kept so their watches stay safe, filed nowhere.
  const std::vector<std::unique_ptr<Shader>>& GetUnfiledShaders() const { return m_Unfiled; }
  size_t GetProgramCount() const { return m_Programs.size() + m_ComputePrograms.size(); }

private:
  std::unique_ptr<ShaderProgram> NewProgram();
  // Files a stage under its type and its name.
  void File(std::unique_ptr<Shader> shader);
  // Files a stage whose type was unknown at start, once it is known.
  void FileUnfiled(Shader& shader);

  uint32_t m_NextId = 1;
  std::array<std::map<std::string, uint32_t>, kStageCount> m_Names;
  std::array<std::vector<std::unique_ptr<Shader>>, kStageCount> m_Stages;
  std::vector<std::unique_ptr<Shader>> m_Unfiled;
  std::map<ProgramKey, std::unique_ptr<ShaderProgram>> m_Programs;
  std::map<std::string, std::unique_ptr<ShaderProgram>> m_ComputePrograms;
  std::string m_ShaderFolder;
  VariableTable* m_Globals;
};
}
