#pragma once
#include "engine/System.h"

#include <string>

// A space system driven by a Lua script: it runs the script's "Initialize"
// once and its "Update" with dt every frame of its space.
class VirtualSystem : public System
{
public:
  explicit VirtualSystem(std::string scriptPath);

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  const std::string& GetScriptPath() const { return m_ScriptPath; }

private:
  std::string m_ScriptPath;
};
