#pragma once

struct lua_State;
namespace Meta
{
class Data;
}

// A Lua function run a piece at a time on a Lua thread of its own: each
// resume runs the function until it yields or ends.  A function that ends
// starts again at the next resume while "loop" is set; one that fails is
// printed with its traceback, and the coroutine is dead from then on.
// Copies share the thread (resuming one advances all) and keep flags of
// their own.  Scripts make one with the global "MakeCoroutine".
class Coroutine
{
public:
  // Results of resume.
  static constexpr int kFinished = 0; // also: no thread to run
  static constexpr int kYielded = 1;
  static constexpr int kDead = -1;

  // A coroutine of the value on top of L's stack, which is removed.  Any
  // value is accepted; one that is not a function fails at the first resume.
  explicit Coroutine(lua_State* L);
  Coroutine(const Coroutine& other);
  Coroutine& operator=(const Coroutine& other);
  virtual ~Coroutine();

  virtual const Meta::Data* GetMeta() const;

  // One step: L holds the coroutine at index 1 and the arguments above it.
  // Returns kFinished, kYielded, kDead, or the Lua status of a failed resume
  // (the coroutine is dead afterwards).  Works from the main state and from
  // any thread of it (a coroutine resuming another); every stack but the
  // coroutine's own is left as it was.
  int resume(lua_State* L);

  bool IsDead() const { return m_Dead; }

  // The script global "MakeCoroutine(f)": a new coroutine object owned by the script.
  static int MakeCoroutine(lua_State* L);

  bool loop = true;

private:
  void Release();
  void CopyFrom(const Coroutine& other);

  int m_Thread = -1;   // registry reference (main state), -1 for none
  int m_Function = -1; // registry reference (main state), -1 for none
  bool m_Dead = false;
};
