/*
 * Compiles the stage files found below the shader folder and hands out shader programs built from
 * them. LoadShaders queues the stages for worker threads, then creates and compiles them in path
 * order and files each under its stage number. A shader's position in its m_Stages list is the
 * index that m_Names stores and ProgramKey holds, so those lists only grow until the manager is
 * destroyed. Programs are resolved by name through these indices and cached on first request.
 */
#include "graphics/ShaderManager.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/Shader.h"
#include "graphics/ShaderPreprocessor.h"
#include "graphics/ShaderProgram.h"
#include "platform/StopSignal.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace Graphics
{
// Compares the stages as a tuple. All five take part, because m_Programs would treat two keys that
// differ only in an omitted stage as the same program.
bool ProgramKey::operator<(const ProgramKey& other) const
{
  return std::tie(Vertex, Pixel, Geometry, Hull, Domain) <
         std::tie(other.Vertex, other.Pixel, other.Geometry, other.Hull, other.Domain);
}

ShaderManager::ShaderManager(VariableTable* globals) : m_Globals(globals) {}

// `dataFolder` has to end in a separator, since "Shaders/" is appended as it is: "Data/" gives
// "Data/Shaders/".
ShaderManager::ShaderManager(const std::string& dataFolder, VariableTable* globals)
  : m_ShaderFolder(dataFolder + "Shaders/"), m_Globals(globals)
{
}

ShaderManager::~ShaderManager()
{
  // Programs leave their stages before the stages go.
  m_ComputePrograms.clear();
  m_Programs.clear();
  for (auto& list : m_Stages)
    list.clear();
  m_Unfiled.clear();
}

void ShaderManager::LoadShaders()
{
  if (m_ShaderFolder.empty())
    m_ShaderFolder = Util::File::GetDataDirectory() + "Shaders/";
  // Includes of every stage resolve to the shader folder itself.
  ShaderPreprocessor::Get().m_Include.SetDirectories(m_ShaderFolder, m_ShaderFolder);

  std::vector<std::string> folders;
  Util::GetSubDirectories(m_ShaderFolder, folders);
  std::vector<std::string> paths;
  for (const std::string& folder : folders)
    Util::GetDataFiles(folder, paths, true, "shader stage");

  // Every stage is compiled on worker threads ahead of the loop below, which
  // takes the stages one by one in order, so that every report comes where
  // it always came.
  std::vector<CompileRequest> requests;
  // A file that PlanCompile turns down gets no request but stays in `paths`, so the loop below
  // still creates and compiles it in its turn.
  for (const std::string& path : paths)
  {
    CompileRequest request;
    if (Shader::PlanCompile(path, request))
      requests.push_back(std::move(request));
  }
  ShaderPreprocessor& preprocessor = ShaderPreprocessor::Get();
  preprocessor.CompileAhead(std::move(requests));
  // Ends the workers on every way out of this function, including the early break and an
  // exception.
  struct EndAhead
  {
    ShaderPreprocessor& Preprocessor;
    ~EndAhead() { Preprocessor.EndCompileAhead(); }
  } endAhead{preprocessor};

  for (size_t i = 0; i < paths.size(); ++i)
  {
    // The game ends at the first frame after a stop signal: the stages left
    // are not compiled (nor reported as failed).
    if (Platform::StopSignal::Pending())
    {
      // With 10 paths and a stop seen at i = 3, this reports 7 of 10.
      GameLog::Get().Write("INFO",
                           std::to_string(paths.size() - i) + " of " +
                             std::to_string(paths.size()) +
                             " shader stages are not compiled: a stop signal ends the game.",
                           nullptr, nullptr, 0);
      break;
    }
    auto shader = std::make_unique<Shader>(paths[i]);
    shader->Compile();
    const int stage = static_cast<int>(shader->GetType());
    if (stage < 0 || stage >= kStageCount)
    {
      // No stage to be filed under yet; kept so that its watch stays safe,
      // and filed by the first reload that finds its stage.
      shader->SetReloadListener([this](Shader& reloaded) { FileUnfiled(reloaded); });
      m_Unfiled.push_back(std::move(shader));
      continue;
    }
    File(std::move(shader));
  }
}

// The type must already be a valid stage number, as it indexes m_Stages and m_Names unchecked;
// both callers test it first.
void ShaderManager::File(std::unique_ptr<Shader> shader)
{
  const int stage = static_cast<int>(shader->GetType());
  std::vector<std::unique_ptr<Shader>>& list = m_Stages[static_cast<size_t>(stage)];
  // Copied before the move below leaves `shader` null.
  const std::string name = shader->GetName();
  list.push_back(std::move(shader));
  // The first shader of a name is the one found by it.
  m_Names[static_cast<size_t>(stage)].emplace(name, static_cast<uint32_t>(list.size() - 1));
}

// Runs as the reload listener of a shader that had no stage at load. The listener stays set after
// filing, so later reloads come here too and end at the search that finds nothing.
void ShaderManager::FileUnfiled(Shader& shader)
{
  const int stage = static_cast<int>(shader.GetType());
  if (stage < 0 || stage >= kStageCount)
    return;
  const auto found = std::find_if(
    m_Unfiled.begin(), m_Unfiled.end(),
    [&shader](const std::unique_ptr<Shader>& unfiled) { return unfiled.get() == &shader; });
  if (found == m_Unfiled.end())
    return;
  // The shader is moved out before its slot is erased; erasing first would destroy the very object
  // whose reload is calling. File then appends it, so the indices held by existing program keys
  // don't shift.
  std::unique_ptr<Shader> filed = std::move(*found);
  m_Unfiled.erase(found);
  File(std::move(filed));
}

uint32_t ShaderManager::GetShaderIndex(const std::string& name, uint32_t stage) const
{
  if (stage >= static_cast<uint32_t>(kStageCount))
    return kNoShader;
  std::string lower = name;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto& names = m_Names[stage];
  const auto found = names.find(lower);
  return found == names.end() ? kNoShader : found->second;
}

std::unique_ptr<ShaderProgram> ShaderManager::NewProgram()
{
  return std::make_unique<ShaderProgram>(m_NextId++, m_Globals);
}

ShaderProgram* ShaderManager::GetShaderProgram(const std::string& vertex,
                                               const std::string& geometry, const std::string& hull,
                                               const std::string& domain, const std::string& pixel)
{
  // A name that isn't found puts kNoShader in the key, so requests that differ only in unknown
  // names share one program.
  ProgramKey key;
  key.Vertex = GetShaderIndex(vertex, 0);
  key.Geometry = GetShaderIndex(geometry, 1);
  key.Hull = GetShaderIndex(hull, 2);
  key.Domain = GetShaderIndex(domain, 3);
  key.Pixel = GetShaderIndex(pixel, 4);
  const auto found = m_Programs.find(key);
  if (found != m_Programs.end())
    return found->second.get();

  // kNoShader is larger than any list, so an absent stage comes out as null here.
  auto stageAt = [this](uint32_t stage, uint32_t index) -> Shader* {
    const auto& list = m_Stages[stage];
    return index < list.size() ? list[index].get() : nullptr;
  };
  std::unique_ptr<ShaderProgram> program = NewProgram();
  // The program doesn't move when its unique_ptr does, so this pointer stays valid until the
  // manager is destroyed.
  ShaderProgram* result = program.get();
  m_Programs.emplace(key, std::move(program));
  result->SetShaders(stageAt(0, key.Vertex), stageAt(1, key.Geometry), stageAt(2, key.Hull),
                     stageAt(3, key.Domain), stageAt(4, key.Pixel));
  return result;
}

// The lookup uses the name before it is lowered, so "Blur" and "blur" give two programs over the
// same shader.
ShaderProgram* ShaderManager::GetComputeProgram(const std::string& name)
{
  const auto found = m_ComputePrograms.find(name);
  if (found != m_ComputePrograms.end())
    return found->second.get();
  const uint32_t index = GetShaderIndex(name, 5);
  Shader* compute = index < m_Stages[5].size() ? m_Stages[5][index].get() : nullptr;
  std::unique_ptr<ShaderProgram> program = NewProgram();
  ShaderProgram* result = program.get();
  m_ComputePrograms.emplace(name, std::move(program));
  result->SetComputeShader(compute);
  return result;
}

void ShaderManager::AddShaderInclude(const std::string& path, Shader* shader)
{
  GraphicsEngine::Get().GetShaderIncludes().AddShaderInclude(path, shader);
}

void ShaderManager::RemoveShaderInclude(const std::string& path, Shader* shader)
{
  GraphicsEngine::Get().GetShaderIncludes().RemoveShaderInclude(path, shader);
}
}
