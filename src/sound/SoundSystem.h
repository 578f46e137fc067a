#pragma once
#include "engine/System.h"

// The sound system: loads the banks and updates the sound library once per
// frame.  Constructing it registers the option "FMOD".
class SoundSystem : public System
{
public:
  static SoundSystem& Get();
  static bool Exists();

  SoundSystem();

  void Update(float dt) override;
  void Initialize() override;
  const Meta::Data* GetType() const override;

  bool IsLiveUpdateEnabled() const { return m_LiveUpdate; }

private:
  bool m_LiveUpdate = false;
};
