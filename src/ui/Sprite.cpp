/*
 * Draws an interface picture in two stages: the colour and texture setters store a value and raise
 * a dirty flag, and Draw then passes what changed to m_rectangle, lets it update its resources and
 * paints from them. Position and size need no flag, because Draw reads them from the owner's
 * PivotTransform each time it paints. Initialize files the sprite in its space and looks that
 * transform up; Uninitialize and the destructor take the sprite out again. The registration at the
 * end exposes the same setters, so colours and textures written through the type registry raise
 * the flags too.
 */
#include "ui/Sprite.h"

#include "engine/GameObject.h"
#include "engine/RequiredComponent.h"
#include "platform/Canvas2D.h"
#include "reflection/EnumRegistration.h"
#include "reflection/Registrar.h"
#include "ui/D2DGraphics.h"
#include "ui/PackedColor.h"
#include "ui/PivotTransform.h"

// Covers a sprite destroyed without Uninitialize. After Uninitialize this is a second call, so
// RemoveFromSpace must accept a sprite that is already out.
Sprite::~Sprite()
{
  RemoveFromSpace();
}

void Sprite::Initialize()
{
  FileInSpace();
  UpdatePivotTransform();
}

void Sprite::Uninitialize()
{
  RemoveFromSpace();
}

// The clone starts from the defaults and takes what CopyFrom carries, so it has no transform until
// Initialize or its first Draw finds one.
std::unique_ptr<Component> Sprite::Clone() const
{
  auto clone = std::make_unique<Sprite>();
  clone->CopyFrom(*this);
  return clone;
}

const Meta::Data* Sprite::GetType() const
{
  return &Meta::TypeOf<Sprite>();
}

// Only the flag of the current mode is raised, whether the sprite is being shown or hidden;
// Animation mode has no flag to raise.
void Sprite::SetVisible(const bool& visible)
{
  if (m_RenderMode == SpriteRenderMode::Texture)
    m_TextureDirty = true;
  else if (m_RenderMode == SpriteRenderMode::Color)
    m_ColorDirty = true;
  StoreVisible(visible);
}

void Sprite::Update(float) {}

void Sprite::CopyFrom(const Sprite& other)
{
  m_Color = other.m_Color;
  // The three flags make the copy's next Draw hand its own colours and texture to the rectangle
  // again, whatever state the source's flags were in.
  m_ColorDirty = true;
  m_Texture = other.m_Texture;
  m_TextureSourceRect = other.m_TextureSourceRect;
  m_TextureDirty = true;
  m_OutlineColor = other.m_OutlineColor;
  m_OutlineDirty = true;
  if (&m_rectangle != &other.m_rectangle)
    m_rectangle = other.m_rectangle;
  m_PercentageMode = other.m_PercentageMode;
  m_RenderMode = other.m_RenderMode;
  m_HasOutline = other.m_HasOutline;
  SetZOrder(other.GetZOrder());
  // The source's transform belongs to the source's object. Null makes the next Draw search this
  // sprite's own owner.
  m_Transform = nullptr;
}

// Draw comes here on every call while the transform is missing, so a missing one is not reported
// again each frame.
bool Sprite::FindPivotTransform()
{
  m_Transform = GetOwner() ? GetOwner()->GetComponent<PivotTransform>() : nullptr;
  return m_Transform != nullptr;
}

void Sprite::UpdatePivotTransform()
{
  m_Transform = Engine::FindRequired<PivotTransform>(*this);
}

void Sprite::SetColor(const Math::Color& color)
{
  m_Color = color;
  m_ColorDirty = true;
}

void Sprite::SetTexture(const std::string& texture)
{
  m_Texture = texture;
  m_TextureDirty = true;
}

void Sprite::SetTextureSourceRect(const Math::Vector4D& rect)
{
  m_TextureSourceRect = rect;
  m_TextureDirty = true;
}

void Sprite::SetOutlineColor(const Math::Color& color)
{
  m_OutlineColor = color;
  m_OutlineDirty = true;
}

void Sprite::SetHasOutline(const bool& hasOutline)
{
  m_HasOutline = hasOutline;
  m_rectangle.SetOutlineEnabled(hasOutline);
}

void Sprite::Draw()
{
  // Without a transform there is no place to draw at (its lack was reported
  // when the sprite started); one added since is found here.
  if ((!m_Transform && !FindPivotTransform()) || !Graphics::D2DGraphics::Exists())
    return;
  Graphics::D2DGraphics& renderer = Graphics::D2DGraphics::Get();
  Platform::Canvas2D* target = renderer.GetRenderTarget();
  if (!target)
    return;

  // Copied on every Draw, so a moved or resized transform shows at once. This must precede
  // GetRect, which supplies the destination for all the drawing below.
  m_rectangle.SetPosition(m_Transform->GetPosition());
  const Math::Vector2D size = m_Transform->GetSize();
  m_rectangle.SetWidth(size.x);
  m_rectangle.SetHeight(size.y);
  const Platform::Rect2D destination = m_rectangle.GetRect(m_PercentageMode);

  // This first switch only prepares the rectangle; the second one paints. UpdateResources has to
  // stay between them, after the new settings and before the brushes, bitmap and frame are
  // fetched.
  switch (m_RenderMode)
  {
  case SpriteRenderMode::Color:
    m_rectangle.SetRenderMode(RectangleRenderMode::Color);
    // The flag is cleared only in its own mode: a colour set in Texture mode stays pending until
    // the sprite draws in Color mode. The brush test repeats the request for as long as the
    // rectangle has no brush.
    if (m_ColorDirty || !m_rectangle.GetFillBrush())
    {
      m_rectangle.SetFill(Graphics::PackColor(m_Color), m_Color.a);
      m_rectangle.MarkFillStale();
      m_ColorDirty = false;
    }
    break;
  case SpriteRenderMode::Texture:
    m_rectangle.SetRenderMode(RectangleRenderMode::Texture);
    if (m_TextureDirty || !m_rectangle.GetTextureBrush())
    {
      m_rectangle.SetTexturePath(m_Texture);
      m_rectangle.SetTextureSource(destination);
      m_rectangle.MarkTextureStale();
      m_TextureDirty = false;
    }
    break;
  case SpriteRenderMode::Animation:
    m_rectangle.SetRenderMode(RectangleRenderMode::Animation);
    break;
  default: break;
  }
  // Runs even while the outline is off, so a colour set in the meantime has already been passed on
  // when SetHasOutline turns it on.
  if (m_OutlineDirty || !m_rectangle.GetOutlineBrush())
  {
    m_rectangle.SetOutline(Graphics::PackColor(m_OutlineColor), m_OutlineColor.a);
    m_rectangle.MarkOutlineStale();
    m_OutlineDirty = false;
  }
  m_rectangle.UpdateResources();

  // The destination is in the target's own coordinates, so a transform left by earlier drawing
  // would displace it.
  target->SetIdentityTransform();
  switch (m_RenderMode)
  {
  case SpriteRenderMode::Color:
    if (const Platform::SolidBrush2D* brush = m_rectangle.GetFillBrush())
      target->FillRectangle(destination, *brush);
    break;
  case SpriteRenderMode::Texture:
    if (const std::shared_ptr<Platform::Bitmap2D> bitmap = renderer.GetTexture(m_Texture))
    {
      // The vector holds two corners, not a corner and a size. The default 0, 0, 200, 60 takes a
      // region 200 wide and 60 high, which a 400 by 120 destination shows at twice its size.
      const Platform::Rect2D source{m_TextureSourceRect.x, m_TextureSourceRect.y,
                                    m_TextureSourceRect.z, m_TextureSourceRect.w};
      target->DrawBitmap(*bitmap, destination, 1.0f, Platform::Canvas2D::Interpolation::Linear,
                         &source);
    }
    break;
  case SpriteRenderMode::Animation:
    if (const std::shared_ptr<Platform::Bitmap2D>& bitmap = m_rectangle.GetFrameBitmap())
      target->DrawBitmap(*bitmap, destination, 1.0f, Platform::Canvas2D::Interpolation::Linear,
                         &m_rectangle.GetFrameSource());
    break;
  default: break;
  }
  // Drawn last, so the stroke lies over the fill.
  if (m_HasOutline)
    if (const Platform::SolidBrush2D* brush = m_rectangle.GetOutlineBrush())
      target->DrawRectangle(destination, *brush, m_rectangle.GetStrokeWidth());
  target->SetIdentityTransform();
}

template <>
void Meta::Register<Sprite>(Meta::Data& record)
{
  Meta::Registrar<Sprite> r(record, "Sprite");
  r.ValueHandler();
  r.Description("A picture of the interface: a colour, a texture region or an animation.");
  r.Parent<Renderable>();
  Component::RegisterComponentType<Sprite>("Sprite", &record);
  // Like every renderable, a sprite is laid out by its object's PivotTransform.
  Engine::DeclareRequired("Sprite", "PivotTransform", "the sprite is not drawn");
  // This entry goes into GameObject's record, not the sprite's: it lets an object's sprite be read
  // by name and has a getter only.
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, Sprite*>::Create(
      "Sprite", &GameObject::GetComponent<Sprite>))
    .SetExpose();
  // Registered as a member rather than a property, so access to it passes through none of the
  // sprite's setters.
  r.AddMember("m_rectangle", &Sprite::m_rectangle).SetExpose().SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, Math::Color, const Math::Color&>::Create(
                  "Color", &Sprite::GetColor, &Sprite::SetColor))
    .SetExpose()
    .SetSerialize();
  r.Comment("The texture below the data folder, in Texture mode.");
  r.AddProperty(Meta::Property_class<Sprite, std::string, const std::string&>::Create(
                  "Texture", &Sprite::GetTexture, &Sprite::SetTexture))
    .SetExpose()
    .SetSerialize();
  r.Comment("The name of the animation played in Animation mode.");
  r.AddProperty(Meta::Property_class<Sprite, std::string, const std::string&>::Create(
                  "Animation", &Sprite::GetAnimation, &Sprite::SetAnimation))
    .SetExpose()
    .SetSerialize();
  r.Comment("The texture's region: left, top, right, bottom in its pixels.");
  r
    .AddProperty(Meta::Property_class<Sprite, Math::Vector4D, const Math::Vector4D&>::Create(
      "TextureSourceRect", &Sprite::GetTextureSourceRect, &Sprite::SetTextureSourceRect))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, Math::Color, const Math::Color&>::Create(
                  "OutlineColor", &Sprite::GetOutlineColor, &Sprite::SetOutlineColor))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, bool, const bool&>::Create(
                  "HasOutline", &Sprite::GetHasOutline, &Sprite::SetHasOutline))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, float, const float&>::Create(
                  "StrokeWidth", &Sprite::GetStrokeWidth, &Sprite::SetStrokeWidth))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, bool, const bool&>::Create(
                  "PercentageMode", &Sprite::GetPercentageMode, &Sprite::SetPercentageMode))
    .SetExpose()
    .SetSerialize();
  r.AddProperty(Meta::Property_class<Sprite, SpriteRenderMode, const SpriteRenderMode&>::Create(
                  "RenderMode", &Sprite::GetRenderMode, &Sprite::SetRenderMode))
    .SetExpose()
    .SetSerialize();
  r.HandOver(Meta::OrderKey::Default);
}

// The numbers repeat the values of SpriteRenderMode in the header; a mode added or renumbered
// there must be changed here as well.
template <>
void Meta::Register<EnumRegisterSpriteRenderMode>(Meta::Data& record)
{
  Meta::RegisterEnumeration<SpriteRenderMode, EnumRegisterSpriteRenderMode>(
    record, "SpriteRenderMode",
    {{"SpriteRenderMode::Color", 0},
     {"SpriteRenderMode::Texture", 1},
     {"SpriteRenderMode::Animation", 2}});
}
