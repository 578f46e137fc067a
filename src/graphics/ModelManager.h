#pragma once
#include "graphics/AnimationSet.h"
#include "graphics/Model.h"
#include "graphics/Vertex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Platform
{
namespace Gpu
{
class Device;
}
}

namespace Graphics
{
// Owns every model and the animation sets of the animation files, and finds
// them by name.  Names are lower-cased character by character before they are
// stored or looked up; files are found whatever the letter case of their
// names on disk.
//
// LoadModels makes the built-in shapes and reads the "Models/" folder of the
// data folder: every "vbm" file becomes a model named after the file without
// its extension, every "vba" file an animation set.  Model ids are unique and
// given in creation order from 1: the default box 1, the full-screen quad 2,
// the sphere 3, the skybox 4, then the files (a file that fails to load
// still uses up its id).
//
// Built-in names: "default" and "box" (the default box, edge 1), "sphere" and
// "lightsphere" (radius 0.5), "skybox" (edge 1), "fullscreenquad" (size 2).
//
// With a device, every model gets its GPU buffers when it is made; without
// one (tools, tests, fuzzing) models are kept on the CPU only.
class ModelManager
{
public:
  ModelManager();
  ~ModelManager();
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // The device the models' buffers are made on; null keeps them CPU-only.
  void SetDevice(std::shared_ptr<Platform::Gpu::Device> device) { m_Device = std::move(device); }

  // Built-in shapes, then the files of the data folder's "Models/" folder.
  // Runs once; later calls do nothing.
  void LoadModels();
  // The same with another models folder (ending in a separator).
  void LoadModels(const std::string& folder);

  // The model of the name.  A name that nothing has is remembered as a name
  // of the default model, which is returned.  Null only before LoadModels.
  Model* GetModel(const std::string& name);
  // The model of the name, or null; remembers nothing.
  Model* FindModel(const std::string& name) const;
  // True when the name is a model's (a built-in shape, a mesh file loaded or
  // a model added), in any letter case; false for a name that nothing has,
  // also after GetModel took it as a name of the default model.
  bool HasModel(const std::string& name) const;
  Model* GetDefaultModel() const { return m_DefaultModel.get(); }

  // A new model of copies of the lists, with its buffers, under the name
  // (replacing that name's earlier model, which stays alive until shutdown).
  // Used by generated meshes.
  Model* AddModel(const std::string& name, const std::vector<Vertex>& vertices,
                  const std::vector<uint32_t>& indices);
  // Removes a name that AddModel gave.  The model is destroyed when no other
  // name refers to it; built-in shapes, loaded files and the default model
  // are never destroyed, nor is their name taken away (a warning says so).
  // A name that is not registered throws std::out_of_range
  // ("invalid map<K, T> key").
  void RemoveModel(const std::string& name);

  // Reads a mesh file into a new model with the next id and registers it
  // under the name.  A file that cannot be read or is malformed registers
  // nothing (its id stays used) and is reported in the log with the file's
  // path and what was wrong; the result is then null.
  Model* LoadMesh(const std::string& name, const std::string& path);
  // The same from a file held in memory; `path` names it in reports.
  Model* LoadMesh(const std::string& name, const uint8_t* data, size_t size,
                  const std::string& path);
  // Reads an animation file into a set under the name (replacing an earlier
  // set of that name, which stays kept).  A file that cannot be read or is
  // malformed registers nothing and is reported; the result is then null.
  GlobalAnimationSet* LoadAnimationSet(const std::string& name, const std::string& path);
  GlobalAnimationSet* LoadAnimationSet(const std::string& name, const uint8_t* data, size_t size,
                                       const std::string& path);
  // The set of the (file) name, or null.
  GlobalAnimationSet* GetAnimationSet(const std::string& name) const;

  // The built-in shapes as new models with the next id and their buffers
  // (not registered).
  std::unique_ptr<Model> CreateBox(float edge);
  std::unique_ptr<Model> CreateSkybox(float edge);
  std::unique_ptr<Model> CreateSphere(float radius);
  std::unique_ptr<Model> CreateFullScreenQuad(float size);

  // Every model except the default box, in creation order.
  const std::vector<std::unique_ptr<Model>>& GetModels() const { return m_Models; }
  const std::map<std::string, Model*>& GetModelNames() const { return m_ModelsByName; }
  const std::vector<std::unique_ptr<GlobalAnimationSet>>& GetAnimationSets() const
  {
    return m_AnimationSets;
  }
  const std::map<std::string, GlobalAnimationSet*>& GetAnimationSetNames() const
  {
    return m_AnimationSetsByName;
  }
  uint32_t GetNextId() const { return m_NextId; }

  // The name as it is stored: every character through tolower.
  static std::string LowerName(const std::string& name);

private:
  std::unique_ptr<Model> NewModel();
  // The model's buffers on the device; a failure is an ERROR naming the
  // model as `what` says ("the model "tree" of "<file>"").
  void CreateBuffers(Model& model, const std::string& what);
  // Takes the model into the list and maps the lower-cased name to it.
  Model* Register(const std::string& name, std::unique_ptr<Model> model);
  void MapName(const std::string& name, Model* model);

  std::vector<std::unique_ptr<Model>> m_Models;
  std::map<std::string, Model*> m_ModelsByName;
  // The names GetModel gave the default model because nothing had them.
  std::set<std::string> m_StandInNames;
  std::vector<std::unique_ptr<GlobalAnimationSet>> m_AnimationSets;
  std::map<std::string, GlobalAnimationSet*> m_AnimationSetsByName;
  std::unique_ptr<Model> m_DefaultModel;
  uint32_t m_NextId = 1;
  // Models made by AddModel: the only ones RemoveModel destroys.
  std::set<const Model*> m_AddedModels;
  std::shared_ptr<Platform::Gpu::Device> m_Device;
};
}
