#pragma once
#include <string>

namespace Meta
{
class Data;
}
namespace Platform
{
namespace Audio
{
class EventDescription;
class EventInstance;
}
}
class SoundSpace;

// One playing sound event of a space: the library's instance, its id in the
// space, its event name, whether it is music or an effect, the game object
// it follows and its space.  A process-wide table limits how many effects of
// one event name may play at once.
class SoundInstance
{
public:
  // An entry of the instance-limit table.
  struct Limit
  {
    int maximum = 0;
    int count = 0;
  };

  // Creates the library's instance (not started, volume not set).
  SoundInstance(Platform::Audio::EventDescription& description, SoundSpace* space,
                const std::string& name);
  SoundInstance(const SoundInstance&) = delete;
  SoundInstance& operator=(const SoundInstance&) = delete;
  // Releases the library's instance when it is still held.
  virtual ~SoundInstance();
  virtual const Meta::Data* GetType() const;

  // An effect that has stopped, or that follows an object its space no longer
  // has, is released and queued for removal in its space.
  void Update();
  // Sets the library's volume to the level of its kind (music or effects).
  void UpdateVolume();
  // Stops the instance letting its fade-out play, hands it back to the
  // library and lowers the limit count of its name; nothing once released.
  void Release();

  void SetParameter(const char* name, float value);
  // The parameter's value; 0 when the event has no parameter of that name.
  float GetParameter(const char* name) const;

  // Sets the limit of a name: its maximum, and its count back to 0.
  static void AddMaxSoundLimit(const std::string& name, int maximum);
  // The limit entry of the name, or null when the name has none.
  static Limit* FindSoundLimit(const std::string& name);

  Platform::Audio::EventInstance* GetEventInstance() const { return m_Instance; }
  unsigned GetId() const { return m_Id; }
  void SetId(unsigned id) { m_Id = id; }
  const std::string& GetName() const { return m_Name; }
  bool IsEffect() const { return m_Effect; }
  void SetEffect(bool effect) { m_Effect = effect; }
  bool IsAttached() const { return m_Attached; }
  unsigned GetObjectId() const { return m_ObjectId; }
  void Attach(unsigned objectId)
  {
    m_ObjectId = objectId;
    m_Attached = true;
  }
  SoundSpace* GetSoundSpace() const { return m_Space; }

private:
  Platform::Audio::EventInstance* m_Instance = nullptr;
  unsigned m_Id = 0;
  std::string m_Name;
  bool m_Effect = true;
  bool m_Attached = false;
  unsigned m_ObjectId = 0;
  SoundSpace* m_Space = nullptr;
};
