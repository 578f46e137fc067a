#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform
{
class ShaderBytecode;
}

namespace Graphics
{
// One compilation of preprocessed stage text, with everything its result
// depends on besides the include files' contents.
struct CompileRequest
{
  std::string Source;
  std::string Name;
  std::string EntryPoint;
  std::string Profile;
  uint32_t Flags = 0;
  // Where "#include" finds its files.
  std::string LocalDirectory;
  std::string SystemDirectory;
};

// What a compilation gave: the code (null when it failed), the compiler's
// messages, and the include files it opened, in order.
struct CompileOutcome
{
  std::shared_ptr<const Platform::ShaderBytecode> Code;
  std::string Messages;
  std::vector<std::string> IncludedFiles;
};

// Compiles a list of stages on worker threads while the caller goes through
// the same stages one by one, in order, taking each outcome as it reaches it
// (waiting for it, or compiling it on its own thread when no worker has
// started it yet).  Workers take the stages in list order.  The compilation
// itself is a function safe to run on several threads at once; each HLSL
// front end still runs on its own thread with a large stack (see
// Platform::ShaderCompiler).
class ShaderCompileAhead
{
public:
  using Compile = std::function<CompileOutcome(const CompileRequest&)>;
  // The identity under which the caller asks for a request.
  using KeyOf = std::function<std::string(const CompileRequest&)>;

  ShaderCompileAhead(std::vector<CompileRequest> requests, Compile compile, const KeyOf& keyOf,
                     unsigned threads);
  // Lets the workers finish the stage each is compiling; stages not started
  // are dropped.
  ~ShaderCompileAhead();
  ShaderCompileAhead(const ShaderCompileAhead&) = delete;
  ShaderCompileAhead& operator=(const ShaderCompileAhead&) = delete;

  // The outcome of a request of the key (each request is handed out once);
  // false when none is left.
  bool Take(const std::string& key, CompileOutcome& outcome);

  // Threads to use for `stages` stages on this machine.
  static unsigned ThreadsFor(size_t stages);

private:
  enum class State
  {
    Waiting,
    Running,
    Done,
  };
  struct Slot
  {
    CompileRequest Request;
    State Progress = State::Waiting;
    CompileOutcome Outcome;
  };

  void Work();

  Compile m_Compile;
  std::vector<Slot> m_Slots;
  std::multimap<std::string, size_t> m_Keys;
  size_t m_Next = 0;
  bool m_Stopping = false;
  std::mutex m_Mutex;
  std::condition_variable m_Finished;
  std::vector<std::thread> m_Workers;
};
}
