#pragma once
#include "graphics/GraphicsInterface.h"

namespace Graphics
{
// The 3D renderer system.  It renders the graphics spaces, the 2D layer and
// the GUI once per frame and presents.  Constructing it registers the option
// "no-post".
class GraphicsEngine : public GraphicsInterface
{
public:
  static GraphicsEngine& Get();
  static bool Exists();

  GraphicsEngine();

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  void OnWindowResize(Event* event) override;
  void OnWindowFocus(Event* event) override;

  bool IsPostProcessingEnabled() const { return m_PostProcessing; }

private:
  bool m_PostProcessing = true;
};
}
