/*
 * Compiles a fixed list of requests on worker threads while the owner collects results by key
 * through Take. One mutex guards the slots' progress, the key map and the shared cursor, and is
 * released during each compilation. Whoever moves a slot from Waiting to Running compiles it, so
 * no slot is compiled twice.
 */
#include "graphics/ShaderCompileAhead.h"

#include "core/ThreadStart.h"

#include <algorithm>

namespace Graphics
{
ShaderCompileAhead::ShaderCompileAhead(std::vector<CompileRequest> requests, Compile compile,
                                       const KeyOf& keyOf, unsigned threads)
  : m_Compile(std::move(compile))
{
  m_Slots.resize(requests.size());
  for (size_t i = 0; i < requests.size(); ++i)
  {
    // The key is worked out before the request is moved away; for equal keys, emplace keeps the
    // first slot.
    m_Keys.emplace(keyOf(requests[i]), i);
    m_Slots[i].Request = std::move(requests[i]);
  }
  threads = std::min<unsigned>(threads, static_cast<unsigned>(m_Slots.size()));
  // Without workers (the system refused them) Take compiles every stage on
  // the caller's thread.
  m_Workers = Core::StartThreads(
    threads, [this] { Work(); }, "shader compile threads");
}

ShaderCompileAhead::~ShaderCompileAhead()
{
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A worker sees this only between compilations, so the joins wait for those already running.
    m_Stopping = true;
  }
  for (std::thread& worker : m_Workers)
    worker.join();
}

unsigned ShaderCompileAhead::ThreadsFor(size_t stages)
{
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>(stages, cores));
}

void ShaderCompileAhead::Work()
{
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;)
  {
    // Passes over slots that Take has claimed ahead of the cursor.
    while (m_Next < m_Slots.size() && m_Slots[m_Next].Progress != State::Waiting)
      ++m_Next;
    if (m_Stopping || m_Next >= m_Slots.size())
      return;
    Slot& slot = m_Slots[m_Next++];
    slot.Progress = State::Running;
    lock.unlock();
    CompileOutcome outcome = m_Compile(slot.Request);
    lock.lock();
    slot.Outcome = std::move(outcome);
    slot.Progress = State::Done;
    m_Finished.notify_all();
  }
}

bool ShaderCompileAhead::Take(const std::string& key, CompileOutcome& outcome)
{
  std::unique_lock<std::mutex> lock(m_Mutex);
  const auto found = m_Keys.find(key);
  if (found == m_Keys.end())
    return false;
  Slot& slot = m_Slots[found->second];
  // A key is served once: a second Take of it returns false.
  m_Keys.erase(found);
  if (slot.Progress == State::Waiting)
  {
    // No worker has reached it: compiled here rather than waited for.
    slot.Progress = State::Running;
    // The slot stays Running for good; with its key erased nobody waits for it, and workers skip
    // it.
    lock.unlock();
    outcome = m_Compile(slot.Request);
    return true;
  }
  m_Finished.wait(lock, [&slot] { return slot.Progress == State::Done; });
  outcome = std::move(slot.Outcome);
  return true;
}
}
