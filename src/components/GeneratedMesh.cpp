/*
 * Manages the lifetime of a model that a component builds for itself. NameGeneratedModel must run
 * before StoreGeneratedModel, which registers the vertices under that name. m_ModelCreated records
 * ownership, so DropGeneratedModel removes only a model that this component added.
 */
#include "components/GeneratedMesh.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/ModelManager.h"

GeneratedMesh::GeneratedMesh(const char* prefix) : m_Prefix(prefix)
{
  m_DrawMode = 1;
}

GeneratedMesh::GeneratedMesh(const GeneratedMesh& other)
  : Mesh(other), m_Prefix(other.m_Prefix), m_GeneratedName(other.m_GeneratedName),
    m_ModelCreated(false)
{
  // The original's model goes when the original is uninitialised.
  m_Model = nullptr;
  m_DrawCount = 0;
}

void GeneratedMesh::Uninitialize()
{
  BaseGraphicsComponent::Uninitialize();
  DropGeneratedModel();
}

void GeneratedMesh::SetModel(const std::string&) {}

void GeneratedMesh::NameGeneratedModel()
{
  const GameObject* owner = GetOwner();
  m_GeneratedName = m_Prefix + std::to_string(owner ? owner->GetId() : 0u);
}

bool GeneratedMesh::StoreGeneratedModel(const std::vector<Vertex>& vertices)
{
  if (!Graphics::GraphicsEngine::Exists())
  {
    EH_WARNING("There is no graphics engine to take the model " + m_GeneratedName);
    return false;
  }
  // The old model has the same name, so it is removed before the new one is added.
  DropGeneratedModel();
  Graphics::GraphicsEngine::Get().GetModelManager().AddModel(m_GeneratedName, vertices, {});
  m_ModelCreated = true;
  // The call names Mesh explicitly because this class's own SetModel ignores its argument.
  Mesh::SetModel(m_GeneratedName);
  m_DrawCount = static_cast<uint32_t>(vertices.size());
  return true;
}

void GeneratedMesh::DropGeneratedModel()
{
  // The mesh's own state is cleared even when no model was made, so nothing is drawn afterwards in
  // either case.
  m_ModelName = m_GeneratedName;
  m_Model = nullptr;
  m_DrawCount = 0;
  if (!m_ModelCreated)
    return;
  m_ModelCreated = false;
  // The model manager may be gone already, or have dropped the model.
  if (!Graphics::GraphicsEngine::Exists())
    return;
  Graphics::ModelManager& models = Graphics::GraphicsEngine::Get().GetModelManager();
  if (models.FindModel(m_GeneratedName))
    models.RemoveModel(m_GeneratedName);
}
