/*
 * Holds one block of light settings and keeps it registered with the graphics space of its owner's
 * space. The graphics space is handed the block's address together with the owner's Transform, so
 * the setters only write into the block, and the same address later identifies the light for
 * removal. Initialize registers the light, while Uninitialize and the destructor withdraw it
 * through one shared helper. The rest describes the component and its enumeration to the type
 * registry.
 */
#include "components/Light.h"

#include "core/GameLog.h"
#include "engine/GameObject.h"
#include "engine/Space.h"
#include "engine/Transform.h"
#include "engine/TypeRecord.h"
#include "graphics/GraphicsSpace.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"

namespace
{
// "SpotPrams" in files: the setter takes the cone angles in degrees, so the
// file holds degrees too, and a light read and written again keeps its cone.
class SpotPramsProperty : public Meta::Property_class<Light, Math::Vector3D, const Math::Vector3D&>
{
public:
  SpotPramsProperty() : Property_class("SpotPrams", &Light::GetSpotPrams, &Light::SetSpotPrams) {}
  // Writes the value in the unit that SetSpotPrams takes. Written in radians, a cone of 45 degrees
  // would be stored as about 0.785, and reading it back through the setter would shrink it to
  // about 0.0137 radians.
  void Serialize(void* object, Util::Serializer& serializer) const override
  {
    if (!IsSerialized())
      return;
    const Math::Vector3D radians = static_cast<const Light*>(object)->GetSpotPrams();
    serializer.WriteVariable(GetName(),
                             Math::Vector3D(radians.x / Light::kDegreesToRadians,
                                            radians.y / Light::kDegreesToRadians, radians.z));
  }
};
}

Light::Light()
{
  const Math::Color black(0.0f, 0.0f, 0.0f, 1.0f);
  m_Settings.Ambient = black;
  m_Settings.Diffuse = black;
  m_Settings.Specular = black;
  m_Settings.Range = 1.0f;
  m_Settings.Direction = Math::Vector3D(0.0f, 0.0f, 0.0f);
  m_Settings.SpotParameters = Math::Vector3D(0.0f, 0.0f, 0.0f);
  m_Settings.Attenuation = Math::Vector3D(0.0f, 0.0f, 0.0f);
  m_Settings.Offset = Math::Vector3D(0.0f, 0.0f, 0.0f);
  m_Settings.Type = static_cast<uint32_t>(LightType::None);
}

// The new block has its own address, which no graphics space has been given. Copying the pointer
// as well would make the copy's destructor ask for the removal of a light that was never added.
Light::Light(const Light& other)
  : Component(other), m_Settings(other.m_Settings), m_GraphicsSpace(nullptr)
{
}

Light::~Light()
{
  // The graphics space was given the address of m_Settings, so the light has to be withdrawn
  // before that member is destroyed.
  LeaveGraphicsSpace();
}

std::unique_ptr<Component> Light::Clone() const
{
  return std::make_unique<Light>(*this);
}

const Meta::Data* Light::GetType() const
{
  return &Meta::TypeOf<Light>();
}

void Light::Initialize()
{
  // A second Initialize first drops the earlier registration, so the block is not added twice and
  // a former space does not keep it.
  LeaveGraphicsSpace();
  GameObject* owner = GetOwner();
  Engine::Space* space = owner ? owner->GetSpace() : nullptr;
  if (!space)
    return;
  m_GraphicsSpace = space->GetSystem<Graphics::GraphicsSpace>();
  if (!m_GraphicsSpace)
  {
    EH_WARNING("The space " + space->GetName() + " has no graphics space; the Light of object " +
               owner->GetName() + " lights nothing");
    return;
  }
  m_GraphicsSpace->AddLight(&m_Settings, owner->GetComponent<Transform>());
}

void Light::Uninitialize()
{
  LeaveGraphicsSpace();
}

void Light::LeaveGraphicsSpace()
{
  // A null pointer means not registered. Clearing it after the removal lets Uninitialize and then
  // the destructor run with a single RemoveLight.
  if (m_GraphicsSpace)
    m_GraphicsSpace->RemoveLight(&m_Settings);
  m_GraphicsSpace = nullptr;
}

void Light::SetSpotPrams(const Math::Vector3D& parameters)
{
  // Only the two angles are scaled: (90, 45, 1) is stored as about (1.571, 0.785, 1).
  m_Settings.SpotParameters = Math::Vector3D(parameters.x * kDegreesToRadians,
                                             parameters.y * kDegreesToRadians, parameters.z);
}

template <>
void Meta::Register<Light>(Meta::Data& record)
{
  Meta::Registrar<Light> r(record, "Light");
  r.ValueHandler();
  r.Category("Graphics");
  r.Description("A light source placed by its object's Transform");
  r.Parent<Component>();
  using ColorProperty = Meta::Property_class<Light, Math::Color, const Math::Color&>;
  using VectorProperty = Meta::Property_class<Light, Math::Vector3D, const Math::Vector3D&>;
  r.AddProperty(ColorProperty::Create("Ambient", &Light::GetAmbient, &Light::SetAmbient))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(ColorProperty::Create("Diffuse", &Light::GetDiffuse, &Light::SetDiffuse))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(ColorProperty::Create("Specular", &Light::GetSpecular, &Light::SetSpecular))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(
     Meta::Property_class<Light, float, float>::Create("Range", &Light::GetRange, &Light::SetRange))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(VectorProperty::Create("Direction", &Light::GetDirection, &Light::SetDirection))
    .SetExpose()
    .SetSerialize();
  r.Comment("The cone angles in degrees when set (read back in radians), then a falloff.");
  r.AddProperty(std::make_shared<SpotPramsProperty>()).SetExpose().SetSerialize();
  r.AddProperty(
     VectorProperty::Create("Attenuation", &Light::GetAttenuation, &Light::SetAttenuation))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Light, LightType, const LightType&>::Create(
                  "LightType", &Light::GetLightType, &Light::SetLightType))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(VectorProperty::Create("Offset", &Light::GetOffset, &Light::SetOffset))
    .SetExpose()
    .SetSerialize();
  Component::AddDependency("Light", "Transform");
  // The graphics components are copied into a preview in their declared order.
  Engine::DeclareKind(record, Engine::TypeKind::GraphicsComponent, 2);
  Component::RegisterComponentType<Light>("Light", &record);
  // This extends the record of GameObject, not of Light: an object gains a "Light" property that
  // looks the component up.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Light*>::Create(
      "Light", &GameObject::GetComponent<Light>))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}

template <>
void Meta::Register<EnumRegisterLightType>(Meta::Data& record)
{
  // The numbers have to match the enumerators of LightType, since the setter stores the plain
  // number in the settings block.
  Meta::RegisterEnumeration<LightType, EnumRegisterLightType>(record, "LightType",
                                                              {{"LightType::None", 0},
                                                               {"LightType::Point", 1},
                                                               {"LightType::Direction", 2},
                                                               {"LightType::Spot", 3}});
}
