/*
 * Makes, loads, names and owns the models and animation sets. LoadModels builds the default box
 * and the other shapes, then sends each mesh and animation file of a folder through LoadMesh or
 * LoadAnimationSet. A new model takes an id, gets its lists, then its GPU buffers, and only then
 * enters the list and the name map. The maps hold plain pointers to objects owned elsewhere in the
 * manager, so removal has to clear the names before it destroys a model. Bad files are logged and
 * skipped.
 */
#include "graphics/ModelManager.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "graphics/BinaryReader.h"
#include "graphics/MeshFileReader.h"
#include "graphics/ModelShapes.h"
#include "platform/gpu/Device.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Graphics
{
namespace
{
// A malformed or unreadable data file goes to the log; the game goes on
// without it.
void ReportBadFile(const char* function, const std::string& message)
{
  GameLog::Get().Write("ERROR", message, function, GameLog::SourceName(__FILE__).c_str(), __LINE__);
}

// A mesh file that yields no model registers nothing, so its name finds
// the default box.
void ReportRefusedMesh(const std::string& lowerName, const std::string& message)
{
  ReportBadFile("Graphics::ModelManager::LoadMesh",
                message + "; the built-in box stands in for the model \"" + lowerName + "\"");
}

// How reports name a model: "the model "tree"", with " of "<file>"" when it
// was read from a file.
std::string ModelText(const std::string& name, const std::string& path)
{
  return "the model \"" + name + "\"" + (path.empty() ? std::string() : " of \"" + path + "\"");
}

bool EndsWith(const std::string& text, const std::string& ending)
{
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}
}

ModelManager::ModelManager() = default;

// Members are destroyed in reverse order of declaration, which would let go of m_Device first.
// Clearing the models here releases their buffers while the manager still holds the device.
ModelManager::~ModelManager()
{
  m_AddedModels.clear();
  m_Models.clear();
  m_DefaultModel.reset();
  m_ModelsByName.clear();
  m_AnimationSetsByName.clear();
  m_AnimationSets.clear();
}

std::string ModelManager::LowerName(const std::string& name)
{
  std::string lower = name;
  // The cast to unsigned char is needed: tolower is undefined for negative values, which a plain
  // char above 127 can have.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::unique_ptr<Model> ModelManager::NewModel()
{
  // The id is spent at once, whether or not the model is ever registered.
  return std::make_unique<Model>(m_NextId++);
}

// The lists must be filled before this call, since the buffers are made from them as they stand.
// The device's last error is quoted for vertices only when there were some: an empty list never
// reached the device, so its error would belong to another call.
void ModelManager::CreateBuffers(Model& model, const std::string& what)
{
  if (!m_Device)
    return;
  // The model stays registered without the buffer: it draws nothing, and
  // the game goes on.
  if (!model.CreateVertexBuffer(*m_Device))
    ReportBadFile(
      "Graphics::ModelManager::CreateBuffers",
      "Failed To Create Vertex Buffer of " + what + " (" +
        std::to_string(model.GetVertices().size()) + " vertices" +
        (model.GetVertices().empty() ? std::string() : ": " + m_Device->GetLastError()) +
        "); it draws nothing");
  // Tried even when the vertex buffer failed, so one model can give two reports.
  if (!model.CreateIndexBuffer(*m_Device))
    ReportBadFile("Graphics::ModelManager::CreateBuffers",
                  "Failed To Create Index Buffer of " + what + " (" +
                    std::to_string(model.GetIndexCount()) +
                    " indices: " + m_Device->GetLastError() + "); it draws nothing");
}

void ModelManager::MapName(const std::string& name, Model* model)
{
  const std::string lower = LowerName(name);
  m_ModelsByName[lower] = model;
  // A name that GetModel had lent to the default box now has its own model; left in the set, it
  // would make HasModel deny it.
  m_StandInNames.erase(lower);
}

// The plain pointer is taken before the move, which leaves `model` null. An earlier model of the
// same name loses the name but stays in m_Models, so pointers to it remain valid.
Model* ModelManager::Register(const std::string& name, std::unique_ptr<Model> model)
{
  Model* registered = model.get();
  MapName(name, registered);
  m_Models.push_back(std::move(model));
  return registered;
}

std::unique_ptr<Model> ModelManager::CreateBox(float edge)
{
  std::unique_ptr<Model> model = NewModel();
  ModelShapes::Box(edge, model->GetVertices(), model->GetIndices());
  CreateBuffers(*model, ModelText("box", ""));
  return model;
}

std::unique_ptr<Model> ModelManager::CreateSkybox(float edge)
{
  // A skybox is an ordinary box here and a failed buffer is reported as "box".
  return CreateBox(edge);
}

std::unique_ptr<Model> ModelManager::CreateSphere(float radius)
{
  std::unique_ptr<Model> model = NewModel();
  ModelShapes::Sphere(radius, model->GetVertices(), model->GetIndices());
  CreateBuffers(*model, ModelText("sphere", ""));
  return model;
}

std::unique_ptr<Model> ModelManager::CreateFullScreenQuad(float size)
{
  std::unique_ptr<Model> model = NewModel();
  ModelShapes::FullScreenQuad(size, model->GetVertices(), model->GetIndices());
  CreateBuffers(*model, ModelText("FullScreenQuad", ""));
  return model;
}

void ModelManager::LoadModels()
{
  LoadModels(Util::File::GetDataDirectory() + "Models/");
}

// The folder is joined to file names as it is, so it must end in a separator. The default box
// doubles as the mark that loading has run, and the order of creation fixes the ids of the shapes.
void ModelManager::LoadModels(const std::string& folder)
{
  // Models load once: names and drawables keep pointing at them.
  if (m_DefaultModel)
    return;
  m_DefaultModel = CreateBox(1.0f);
  Register("FullScreenQuad", CreateFullScreenQuad(2.0f));
  std::unique_ptr<Model> sphere = CreateSphere(0.5f);
  std::unique_ptr<Model> skybox = CreateSkybox(1.0f);
  // The names are mapped while the local pointers still own the shapes; after the moves below
  // get() would return null. The models themselves do not move, so the mapped addresses stay
  // right.
  MapName("lightsphere", sphere.get());
  MapName("sphere", sphere.get());
  MapName("default", m_DefaultModel.get());
  MapName("box", m_DefaultModel.get());
  MapName("skybox", skybox.get());
  m_Models.push_back(std::move(sphere));
  m_Models.push_back(std::move(skybox));

  // The names are matched lower-cased, but the files are opened under the
  // names they have on disk.
  std::vector<std::string> files;
  Util::GetDataFiles(folder, files, false, "model file");
  for (const std::string& file : files)
  {
    // "Tree.VBM" is lowered to "tree.vbm", loses its last 4 characters and registers as "tree",
    // but is opened as "Tree.VBM". A file named "box.vbm" takes over the name "box", while the
    // default model stays the built-in box.
    const std::string lower = LowerName(file);
    if (lower.size() > 4 && EndsWith(lower, "vbm"))
      LoadMesh(lower.substr(0, lower.size() - 4), folder + file);
  }
  for (const std::string& file : files)
  {
    const std::string lower = LowerName(file);
    if (lower.size() > 4 && EndsWith(lower, "vba"))
      LoadAnimationSet(lower.substr(0, lower.size() - 4), folder + file);
  }
}

Model* ModelManager::GetModel(const std::string& name)
{
  // Returning before the lookup keeps null entries out of the name map.
  if (!m_DefaultModel)
    return nullptr;
  // An unknown name is remembered as a name of the default model.
  const std::string lower = LowerName(name);
  // The lookup inserts a null entry for an unknown name, and the reference lets the default be
  // filled in place. If a mesh of that name is registered later, the map changes, but pointers
  // already handed out still lead to the box.
  Model*& model = m_ModelsByName[lower];
  if (!model)
  {
    model = m_DefaultModel.get();
    m_StandInNames.insert(lower);
  }
  return model;
}

// Once GetModel has been asked for an unknown name, this finds the default model under it, not
// null; HasModel tells the two apart.
Model* ModelManager::FindModel(const std::string& name) const
{
  const auto found = m_ModelsByName.find(LowerName(name));
  return found == m_ModelsByName.end() ? nullptr : found->second;
}

bool ModelManager::HasModel(const std::string& name) const
{
  const std::string lower = LowerName(name);
  return m_ModelsByName.count(lower) != 0 && m_StandInNames.count(lower) == 0;
}

Model* ModelManager::AddModel(const std::string& name, const std::vector<Vertex>& vertices,
                              const std::vector<uint32_t>& indices)
{
  std::unique_ptr<Model> model = NewModel();
  // The lists are copied without checking the indices against the vertices.
  model->GetVertices() = vertices;
  model->GetIndices() = indices;
  CreateBuffers(*model, ModelText(name, ""));
  // Recorded before the move, while `model` still holds the address.
  m_AddedModels.insert(model.get());
  return Register(name, std::move(model));
}

void ModelManager::RemoveModel(const std::string& name)
{
  const auto entry = m_ModelsByName.find(LowerName(name));
  if (entry == m_ModelsByName.end())
    throw std::out_of_range("invalid map<K, T> key");
  Model* model = entry->second;
  // The test is on the model, not the name, so a name merely lent to the default box is also
  // refused and stays.
  if (m_AddedModels.count(model) == 0)
  {
    GameLog::Get().Write(
      "WARNING", "RemoveModel: \"" + entry->first + "\" is not a model made by AddModel; kept",
      "Graphics::ModelManager::RemoveModel", GameLog::SourceName(__FILE__).c_str(), __LINE__);
    return;
  }
  // Only the name goes at first; if another name still leads to the model, the function ends with
  // the model alive and still marked as added.
  m_ModelsByName.erase(entry);
  for (const auto& named : m_ModelsByName)
    if (named.second == model)
      return;
  m_AddedModels.erase(model);
  const auto listed =
    std::find_if(m_Models.begin(), m_Models.end(),
                 [model](const std::unique_ptr<Model>& m) { return m.get() == model; });
  // Erasing the list entry destroys the model, so pointers still held to it dangle from here on.
  if (listed != m_Models.end())
    m_Models.erase(listed);
}

Model* ModelManager::LoadMesh(const std::string& name, const std::string& path)
{
  std::vector<uint8_t> bytes;
  Util::ReadFailure failure;
  if (!ReadWholeFile(path, bytes, &failure))
  {
    // Stands in for the NewModel call of the other overload, so an unreadable file uses up one id
    // just as a malformed one does and the ids of later files stay the same.
    ++m_NextId;
    ReportRefusedMesh(LowerName(name), Util::CannotRead("mesh file", path, failure));
    return nullptr;
  }
  return LoadMesh(name, bytes.data(), bytes.size(), path);
}

Model* ModelManager::LoadMesh(const std::string& name, const uint8_t* data, size_t size,
                              const std::string& path)
{
  // The id is taken even when the file then fails.
  std::unique_ptr<Model> model = NewModel();
  MeshFileContents contents;
  std::string error;
  // On failure the unregistered model is destroyed on return, and no name or list entry has to be
  // undone.
  if (!MeshFileReader::Read(data, size, path, contents, error))
  {
    ReportRefusedMesh(LowerName(name), error);
    return nullptr;
  }
  // The lists are moved, not copied, and must be in place before CreateBuffers reads them.
  model->GetVertices() = std::move(contents.vertices);
  model->GetIndices() = std::move(contents.indices);
  model->GetSkeleton() = std::move(contents.skeleton);
  CreateBuffers(*model, ModelText(name, path));
  return Register(name, std::move(model));
}

GlobalAnimationSet* ModelManager::LoadAnimationSet(const std::string& name, const std::string& path)
{
  std::vector<uint8_t> bytes;
  Util::ReadFailure failure;
  if (!ReadWholeFile(path, bytes, &failure))
  {
    ReportBadFile("Graphics::ModelManager::LoadAnimationSet",
                  Util::CannotRead("animation file", path, failure) +
                    "; its animations are left out");
    return nullptr;
  }
  return LoadAnimationSet(name, bytes.data(), bytes.size(), path);
}

GlobalAnimationSet* ModelManager::LoadAnimationSet(const std::string& name, const uint8_t* data,
                                                   size_t size, const std::string& path)
{
  auto set = std::make_unique<GlobalAnimationSet>();
  // The set keeps the name in the caller's letter case; only the map key is lowered.
  set->name = name;
  std::string error;
  // The set is filled before it is registered, so a half-read one is dropped on failure and an
  // earlier set of that name stays in use.
  if (!GlobalAnimationSet::Read(data, size, *set, error))
  {
    ReportBadFile("Graphics::ModelManager::LoadAnimationSet", path + ": " + error);
    return nullptr;
  }
  // The set lives on the heap, so this address stays valid when the list of sets grows.
  GlobalAnimationSet* registered = set.get();
  m_AnimationSetsByName[LowerName(name)] = registered;
  m_AnimationSets.push_back(std::move(set));
  return registered;
}

// A missing set gives null: there is no default as there is for models, and the lookup adds no
// entry.
GlobalAnimationSet* ModelManager::GetAnimationSet(const std::string& name) const
{
  const auto found = m_AnimationSetsByName.find(LowerName(name));
  return found == m_AnimationSetsByName.end() ? nullptr : found->second;
}
}
