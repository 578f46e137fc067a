#pragma once
#include <string>

// Named stretches of the frame: the engine manager times every system's
// update under the system's type name, each space its logic update and each
// of its systems.  The measurements go to the performance data.
namespace Engine
{
void StartTimer(const std::string& name);
void StopTimer();

// A receiver of the frame's timer starts and stops besides the performance
// data (tests, tools); not owned.
class TimerListener
{
public:
  virtual ~TimerListener() = default;
  virtual void OnStart(const std::string& name) = 0;
  virtual void OnStop() = 0;
};
void SetTimerListener(TimerListener* listener);
}
