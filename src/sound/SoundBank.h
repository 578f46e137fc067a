#pragma once
#include "core/ReadFailure.h"
#include "platform/Audio.h"

#include <string>
#include <vector>

namespace Meta
{
class Data;
}

// One named parameter of a sound event as a bank file describes it: its
// range, its default and what its value drives ("Volume", "Pitch" or "None").
class SoundParameterDesc
{
public:
  virtual ~SoundParameterDesc() = default;
  virtual const Meta::Data* GetType() const;

  std::string m_Name;
  float m_Min = 0.0f;
  float m_Max = 1.0f;
  float m_Default = 0.0f;
  std::string m_Drives = "None";
};

// One event of a bank file: its path "event:/...", its sound files (relative
// to the bank's folder; one is chosen at random per start when there are
// several), whether it loops, its volume and pitch factors, its fade-out in
// seconds and its parameters.
class SoundEventDesc
{
public:
  virtual ~SoundEventDesc() = default;
  virtual const Meta::Data* GetType() const;

  std::string m_Path;
  std::vector<std::string> m_Files;
  bool m_Loop = false;
  float m_Volume = 1.0f;
  float m_Pitch = 1.0f;
  float m_FadeOut = 0.0f;
  std::vector<SoundParameterDesc> m_Parameters;
};

// Reads a bank file in the text object format:
//
//   {
//     Events
//     {
//       {
//         Path "event:/Step"
//         Files { "Sounds/Step.wav" }
//         FadeOut 0.1
//         Parameters { { Name "Pitch" Min 0.5 Max 2 Default 1 Drives "Pitch" } }
//       },
//       ...
//     }
//   }
//
// Entries that are left out keep their defaults.  On success the events come
// back with their files made full paths; otherwise `problem` tells what is
// wrong (and where) and nothing is returned.  `failure`, when given, gets why
// the file could not be read (nothing when it was read).
bool ReadSoundBank(const std::string& fileName,
                   std::vector<Platform::Audio::EventDefinition>& events, std::string& problem,
                   Util::ReadFailure* failure = nullptr);
