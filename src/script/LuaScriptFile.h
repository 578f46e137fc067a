#pragma once
#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace Util
{
struct ReadFailure;
}

// Compiles a script file and pushes its chunk, as luaL_loadfile does (the
// same results, chunk name and messages, a first line starting with "#"
// passed over), with the file read as every text file of the program is:
// a UTF-8 byte-order mark at its start is no part of the script.  On a file
// that cannot be read it pushes Lua's "cannot open <path>: <reason>",
// returns LUA_ERRFILE and, when asked, says what failed in `failure`.
int LoadScriptChunk(lua_State* L, const std::string& path, Util::ReadFailure* failure = nullptr);

// One entry of the Lua system's script-file cache: a path, its compiled chunk
// (kept by registry reference) and the callbacks that run after each
// successful reload.  The file is compiled once; the file watcher asks for a
// new compilation when the file changes on disk.
class LuaScriptFile
{
public:
  using Callback = std::function<void()>;

  LuaScriptFile(lua_State* L, std::string path);
  ~LuaScriptFile();
  LuaScriptFile(const LuaScriptFile&) = delete;
  LuaScriptFile& operator=(const LuaScriptFile&) = delete;

  // Compiles the file again.  On success the new chunk replaces the old one
  // and every reload callback runs in order; on failure the error is printed
  // ("Lua Error: ...") and the old chunk, if any, stays.  True on success.
  bool Load();

  // Appends a callback for the owner unless the owner already has one (null
  // stands for the owner-less callback).
  void AddReloadCallback(const void* owner, Callback callback);
  // Removes every callback of the owner; the others keep their order.
  void RemoveReloadCallbacks(const void* owner);
  bool HasReloadCallback(const void* owner) const;
  std::size_t GetReloadCallbackCount() const { return m_Callbacks.size(); }

  const std::string& GetPath() const { return m_Path; }
  // The chunk's registry reference; LUA_REFNIL (-1) while the file has never compiled.
  int GetChunk() const { return m_Chunk; }
  bool HasChunk() const;
  // Pushes the chunk (nil when there is none).
  void PushChunk(lua_State* L) const;

private:
  struct Entry
  {
    const void* owner;
    Callback callback;
  };

  lua_State* m_L;
  int m_Chunk;
  std::string m_Path;
  std::vector<Entry> m_Callbacks;
};
