#pragma once
#include "graphics/Drawable.h"

#include <string>

namespace Meta
{
class Data;
}

// The shader stages a drawable component is drawn with, by name, and the
// program the renderer resolved from them.  A value embedded in every
// graphics component.  Setting a stage to a new name marks the selection
// changed; the graphics space resolves the program again on its next
// update and clears the mark.  An empty name leaves the stage out.
class ShaderComponent
{
public:
  ShaderComponent();
  ShaderComponent(const ShaderComponent&) = default;
  ShaderComponent& operator=(const ShaderComponent&) = default;
  virtual ~ShaderComponent() = default;

  virtual const Meta::Data* GetType() const;

  const std::string& GetVertex() const { return m_Selection.Vertex; }
  const std::string& GetGeometry() const { return m_Selection.Geometry; }
  const std::string& GetHull() const { return m_Selection.Hull; }
  const std::string& GetDomain() const { return m_Selection.Domain; }
  const std::string& GetPixel() const { return m_Selection.Pixel; }
  // A name equal to the current one changes nothing.
  void SetVertex(const std::string& name) { SetStage(m_Selection.Vertex, name); }
  void SetGeometry(const std::string& name) { SetStage(m_Selection.Geometry, name); }
  void SetHull(const std::string& name) { SetStage(m_Selection.Hull, name); }
  void SetDomain(const std::string& name) { SetStage(m_Selection.Domain, name); }
  void SetPixel(const std::string& name) { SetStage(m_Selection.Pixel, name); }

  // The resolved program (null until the first resolution).
  Graphics::ShaderProgram* GetProgram() const { return m_Selection.Program; }
  bool IsChanged() const { return m_Selection.Changed; }
  // What the graphics space and the render queue resolve.
  Graphics::ShaderSelection& GetSelection() { return m_Selection; }
  const Graphics::ShaderSelection& GetSelection() const { return m_Selection; }

  // Same program, same five names and the same changed mark.
  bool operator==(const ShaderComponent& other) const;
  bool operator!=(const ShaderComponent& other) const { return !(*this == other); }

  // The collapsible "Shader" panel with a text field per stage; true when
  // a name changed.
  bool DisplayToEditor();

private:
  void SetStage(std::string& stage, const std::string& name);

  Graphics::ShaderSelection m_Selection;
};
