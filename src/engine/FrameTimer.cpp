/*
 * Passes each timer start and stop to the performance data first, then to the one installed
 * listener; null removes the listener.
 */
#include "engine/FrameTimer.h"

#include "engine/PerformanceData.h"

namespace Engine
{
namespace
{
TimerListener* g_Listener = nullptr;
}

void StartTimer(const std::string& name)
{
  PerformanceData::Get().Start(name);
  if (g_Listener)
    g_Listener->OnStart(name);
}

void StopTimer()
{
  PerformanceData::Get().Stop();
  if (g_Listener)
    g_Listener->OnStop();
}

void SetTimerListener(TimerListener* listener)
{
  g_Listener = listener;
}
}
