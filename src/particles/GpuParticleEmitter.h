#pragma once
#include "components/GraphicsMaterial.h"
#include "graphics/ParticleSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace Graphics
{
class ShaderProgram;
}

class ParticleAttribute;
class ParticleResources;
class ParticleUpdateShader;
struct ParticleRecord;

// The emitter the particle library makes for every emitter of a file: a
// spawner, attributes, and for instances the GPU buffers in which an
// emission shader adds each frame's new particles and the generated update
// shader simulates them, counts staying on the GPU.  An archetype emitter
// owns the update shader its instances share and is never updated or drawn.
class GpuParticleEmitter : public ParticleEmitter
{
public:
  GpuParticleEmitter();
  ~GpuParticleEmitter() override;

  // Makes the particle systems' readers create emitters of this class.
  static void InstallFactory();

  // The body of the emitter in the file: a skipped word, the capacity, the
  // spawner class and its block, attributes by short name and their blocks,
  // and the closing "}".
  void Load(Util::Serializer& serializer) override;
  std::unique_ptr<ParticleEmitter> Clone() const override;
  // Emission and drawing programs, material; the update shader for an
  // archetype, the buffers for an instance.
  void Initialize() override;
  void Update(float dt) override;
  void Render() override;
  void SpawnParticle(const Math::Point3D& position, const Math::Vector3D& velocity,
                     const Math::Point2D& size, const Math::Color& color, float life) override;
  ParticleSpawner* GetSpawner() const override { return m_Spawner.get(); }
  void StopSpawning() override;

  // Makes the update shader and generates it (watching the master template).
  void CreateUpdateShader();
  // Uploads the new particles and dispatches the emission shader.
  void Emit();
  // Groups of the emission dispatch for a number of new particles.
  static uint32_t EmissionGroups(uint32_t newParticles);
  // "<particle-system file>, emitter "<name>"", for reports.
  std::string Description() const;

  std::unique_ptr<ParticleSpawner> m_Spawner;
  // Made by the archetype emitter, shared by its instances' emitters.
  std::shared_ptr<ParticleUpdateShader> m_UpdateShader;
  Graphics::ShaderProgram* m_RenderProgram = nullptr;
  GraphicsMaterial m_Material;
  std::vector<std::unique_ptr<ParticleAttribute>> m_Attributes;
  std::unique_ptr<ParticleResources> m_Resources;

private:
  // Reads the capacity ("MaxParticles <value>"), reporting a missing value,
  // one that is no whole number and one beyond the limit (which it holds
  // to); the word after it (the spawner's name) is returned.
  std::string ReadCapacity(Util::Serializer& serializer);
  // Reads one "ParticleAttribute_<name>" block; false ends the emitter.
  bool LoadAttribute(Util::Serializer& serializer, const std::string& name);
  // The emitter's updates need buffers that were made.
  bool HasUsableBuffers() const;
  void ReadStatistics();
};
