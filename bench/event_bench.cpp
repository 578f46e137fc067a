// Event sends per second through one event manager, with 1, 10 and 100
// member-function handlers connected to the sent name (and a few other names
// in the table, as in a running space).
#include "app/TypeList.h"
#include "engine/Event.h"
#include "engine/EventManager.h"
#include "reflection/TypeRegistry.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
class TickEvent : public Event
{
public:
  // The handlers below cast statically and do not ask for the type, so null is enough here.
  const Meta::Data* GetType() const override { return nullptr; }
  float m_Dt = 1.0f / 60.0f;
};

// OnTick does one read and one addition, so the time measured is mostly that of the dispatch. Its
// cast holds because SendEvent sends nothing but a TickEvent.
struct Receiver
{
  float total = 0.0f;
  void OnTick(Event* event) { total += static_cast<TickEvent*>(event)->m_Dt; }
  void OnOther(Event*) {}
};

void SendEvent(benchmark::State& state)
{
  const auto handlers = static_cast<std::size_t>(state.range(0));
  Engine::EventManager events;
  // Sized in full before connecting: Connect is given the elements' addresses, which a growing
  // vector would change.
  std::vector<Receiver> receivers(handlers);
  for (Receiver& receiver : receivers)
  {
    // With 100 receivers the table gets 300 connections, of which each send calls 100.
    events.Connect(&receiver, &Receiver::OnTick, "LogicUpdate");
    events.Connect(&receiver, &Receiver::OnOther, "Pause");
    events.Connect(&receiver, &Receiver::OnOther, "GraphicsUpdate");
  }
  const std::string name = "LogicUpdate";
  TickEvent event;
  for (auto _ : state)
    events.SendEvent(name, &event);
  benchmark::DoNotOptimize(receivers.front().total);
  // One item is one send, whatever the number of handlers. The counter below multiplies by them:
  // 1,000 sends to 100 handlers are 100,000 calls.
  state.SetItemsProcessed(state.iterations());
  state.counters["handler calls/s"] = benchmark::Counter(
    static_cast<double>(state.iterations() * handlers), benchmark::Counter::kIsRate);
}
BENCHMARK(SendEvent)->Arg(1)->Arg(10)->Arg(100);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  benchmark::Initialize(&argc, argv);
  // A mistyped option ends the program with an error instead of being ignored.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
