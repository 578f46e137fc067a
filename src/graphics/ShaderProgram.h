#pragma once
#include "graphics/Shader.h"
#include "graphics/VariableTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Math
{
class Color;
class Vector2D;
class Vector3D;
}

namespace Graphics
{
struct Texture;

// The most stages a program has (vertex, geometry, hull, domain, pixel).
constexpr int kMaxProgramStages = 5;

// A constant-buffer variable of a program: every stage that declares the
// name, with that stage's record.  `Stage` holds positions in the program's
// stage list.
struct ProgramVariable
{
  int32_t Count = 0;
  std::array<uint32_t, kMaxProgramStages> Stage{};
  std::array<ShaderVariable*, kMaxProgramStages> Variable{};
  // The version of the global variable last copied into the stages.
  uint32_t Version = 0;
};

// A shader-resource name of a program and the stages' view slots.
struct ProgramResource
{
  int32_t Count = 0;
  std::array<uint32_t, kMaxProgramStages> Stage{};
  std::array<PendingView*, kMaxProgramStages> Slot{};
  uint32_t Version = 0;
};

// An unordered-access name: the first stage that declares it and its slot.
struct ProgramUAV
{
  uint32_t Stage = 0;
  PendingUAV* Slot = nullptr;
};

// A linked combination of a vertex, geometry, hull, domain and pixel stage,
// or of one compute stage.  Linking builds, over all stages, one table of
// constant-buffer variables, one of views and one of unordered-access views,
// so that a value set once by name reaches every stage that declares it, and
// connects the program to the global variables and views whose names its
// stages use; Update copies the globals that changed since the last copy.
//
// Per draw or dispatch: check IsValid, Bind, the setters, Update, draw.
// A program registers with its stages, which relink it after a reload; it
// leaves them when destroyed, and forgets a stage destroyed before it.
class ShaderProgram : public ShaderProgramBase
{
public:
  // `globals` is the table of global variables and views to link with;
  // null takes the graphics engine's.
  explicit ShaderProgram(uint32_t id, VariableTable* globals = nullptr);
  ~ShaderProgram() override;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Any stage may be null.  Without a vertex or a pixel stage the program
  // stays invalid with no stages; with an invalid stage it stays invalid
  // until the stage's reload relinks it.  True when linked.
  bool SetShaders(Shader* vertex, Shader* geometry, Shader* hull, Shader* domain, Shader* pixel);
  bool SetComputeShader(Shader* compute);
  // Builds the tables again after a stage reloaded; valid again when every
  // stage is valid.
  void Relink() override;
  void StageDestroyed(Shader* stage) override;

  // Sets the stages on the engine's immediate context (absent stages cleared).
  void Bind();
  // Copies changed globals into the stages, then uploads and sets what is dirty.
  void Update();
  // Clears the stages' views; the next Update sets the global views again.
  void Unbind();

  // The variable of a name; null when no stage declares it.
  ProgramVariable* FindVariable(const std::string& name);

  // Write a value into every stage's copy of the variable when the first
  // stage declares it with the type's size (bool: 1 byte, or the 4-byte
  // HLSL bool; float 4, Vector2D 8, Vector3D 12, Color 16).  Another size
  // writes nothing.
  void SetVariable(ProgramVariable& entry, bool value);
  void SetVariable(ProgramVariable& entry, float value);
  void SetVariable(ProgramVariable& entry, const Math::Vector2D& value);
  void SetVariable(ProgramVariable& entry, const Math::Vector3D& value);
  void SetVariable(ProgramVariable& entry, const Math::Color& value);
  // Raw bytes of any other type, when the first stage's size is `size`.
  void SetVariableBytes(ProgramVariable& entry, const void* bytes, uint32_t size);
  // Looks the name up; absent names do nothing.
  void SetVariableByName(const std::string& name, float value);

  // Views by name into every stage that declares the name (null allowed).
  void SetShaderResource(const std::string& name, const Platform::Gpu::ShaderResourceViewPtr& view);
  void SetTexture(const std::string& name, const Texture& texture);
  void SetUnorderedAccess(const std::string& name,
                          const Platform::Gpu::UnorderedAccessViewPtr& view);

  uint32_t GetId() const { return m_Id; }
  bool IsValid() const { return m_Valid; }
  bool IsForward() const { return m_Forward; }
  bool IsInstanced() const { return m_Instanced; }
  const std::vector<Shader*>& GetStages() const { return m_Stages; }
  Shader* GetVertex() const { return m_Vertex; }
  Shader* GetGeometry() const { return m_Geometry; }
  Shader* GetHull() const { return m_Hull; }
  Shader* GetDomain() const { return m_Domain; }
  Shader* GetPixel() const { return m_Pixel; }
  Shader* GetCompute() const { return m_Compute; }
  const Platform::Gpu::InputLayoutPtr& GetInputLayout() const { return m_InputLayout; }
  const std::map<std::string, ProgramVariable>& GetVariables() const { return m_Variables; }
  const std::map<std::string, ProgramResource>& GetResources() const { return m_Resources; }
  const std::map<std::string, ProgramUAV>& GetUnorderedAccessViews() const { return m_UAVs; }
  // Entries connected to the global table.
  size_t GetGlobalVariableLinkCount() const { return m_GlobalVariables.size(); }
  size_t GetGlobalResourceLinkCount() const { return m_GlobalResources.size(); }

private:
  void Link();
  void ClearTables();
  void LeaveStages();
  VariableTable* Globals() const;
  // Writes `size` bytes of a value into each stage's copy of the variable.
  void WriteOccurrences(ProgramVariable& entry, const void* bytes, uint32_t size);

  Platform::Gpu::InputLayoutPtr m_InputLayout;
  uint32_t m_Id;
  bool m_Valid = false;
  bool m_Forward = false;
  bool m_Instanced = false;
  Shader* m_Vertex = nullptr;
  Shader* m_Geometry = nullptr;
  Shader* m_Hull = nullptr;
  Shader* m_Domain = nullptr;
  Shader* m_Pixel = nullptr;
  Shader* m_Compute = nullptr;
  std::vector<Shader*> m_Stages;
  std::map<std::string, ProgramVariable> m_Variables;
  std::map<std::string, ProgramResource> m_Resources;
  std::map<std::string, ProgramUAV> m_UAVs;
  std::vector<std::pair<ProgramVariable*, GlobalVariable*>> m_GlobalVariables;
  std::vector<std::pair<ProgramResource*, GlobalResource*>> m_GlobalResources;
  VariableTable* m_Globals;
};
}
