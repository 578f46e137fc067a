#include "script/LuaSystem.h"

#include "luabridge/LuaRef.h"
#include "luabridge/LuaTraceback.h"
#include "luabridge/Namespace.h"
#include "script/DebugScript.h"
#include "script/GameStateScripts.h"
#include "script/LuaBinding.h"
#include "script/LuaGlobals.h"
#include "script/LuaScript.h"
#include "script/LuaScriptFile.h"
#include "script/ScriptEvent.h"
#include "script/ScriptExit.h"
#include "script/ScriptFileWatch.h"
#include "script/ScriptInterrupt.h"
#include "script/ScriptMemory.h"

#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReadFailure.h"
#include "core/ReportSiteBudget.h"
#include "core/TextFile.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Settings.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/Method.h"
#include "reflection/ScriptHooks.h"
#include "reflection/TypeOf.h"

#include <lua.hpp>
extern "C" {
#include <lfs.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>

namespace
{
std::mutex& ErrorCountsMutex()
{
  static std::mutex mutex;
  return mutex;
}

// How often each Lua error message was printed.
std::map<std::string, unsigned>& ErrorCounts()
{
  static std::map<std::string, unsigned> counts;
  return counts;
}

// How much of each place in the scripts the counted errors print in full.
ReportSiteBudget& ErrorSites()
{
  static ReportSiteBudget sites;
  return sites;
}

// The place a counted error comes from: its message without the text after
// the "chunk:line: " place on its first line, so that an error whose text
// changes every time (naming the frame) counts for one place.
std::string ErrorSite(const std::string& message)
{
  const std::size_t lineEnd = std::min(message.find('\n'), message.size());
  for (std::size_t colon = message.find(':'); colon < lineEnd; colon = message.find(':', colon + 1))
  {
    std::size_t digits = colon + 1;
    while (digits < lineEnd && std::isdigit(static_cast<unsigned char>(message[digits])))
      ++digits;
    if (digits > colon + 1 && message.compare(digits, 2, ": ") == 0)
      return message.substr(0, digits) + message.substr(lineEnd);
  }
  return message.substr(lineEnd);
}

bool IsPowerOfTen(unsigned value)
{
  while (value >= 10 && value % 10 == 0)
    value /= 10;
  return value == 1;
}

// The name of the global variable that holds the value at the index; empty
// when none does.
std::string GlobalNameOf(lua_State* L, int index)
{
  std::string name;
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0)
  {
    if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, index))
    {
      name = lua_tostring(L, -2);
      lua_pop(L, 2);
      break;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return name;
}

// A script error of any length (one that names a huge value) writes at
// most a report's longest text.
void WriteErrorLine(const std::string& text)
{
  const std::string line = GameLog::EscapeControlCharacters(GameLog::CutLongText(text) + "\n");
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  GameLog::Get().WriteToFile(line);
}

// The single instance lives in static storage and is never destroyed by the
// runtime: static objects of other subsystems may still hold scripts at exit.
// Shutdown closes the state in an orderly way.
alignas(LuaSystem) unsigned char s_Storage[sizeof(LuaSystem)];
LuaSystem* s_Instance = nullptr;

// The reflection layer hands registrations over through this interface.
class RegistrationBinding : public Meta::ScriptBinding
{
public:
  void BeginRegistration() override { LuaSystem::Get().ClearConstructors(); }
  void SetClass(std::shared_ptr<Meta::ScriptClassBinder> binder) override
  {
    LuaSystem::Get().SetClassBinder(std::move(binder));
  }
  void AddConstructor(std::shared_ptr<Meta::ScriptConstructor> constructor) override
  {
    LuaSystem::Get().AddConstructor(std::move(constructor));
  }
  void AddClass(Meta::Data& record, int orderKey) override
  {
    LuaSystem::Get().AddClass(&record, orderKey);
  }
};
RegistrationBinding s_RegistrationBinding;

std::string DataPath(const char* relative)
{
  return Util::File::GetDataDirectory() + relative;
}

// Calls a script's function with an event as its one argument, the event
// pushed as an object of its own class.
void CallScriptWithEvent(Event& event, LuaScript* script, const std::string& functionName)
{
  if (!script || !LuaSystem::Exists())
    return;
  const auto entry = script->FindFunction(functionName);
  if (entry == script->end() || entry->ref == LUA_REFNIL)
    return;
  const Meta::Data* type = event.GetType();
  const Meta::ClassInfo* info = type ? type->GetClassInfo() : nullptr;
  const void* key = info ? info->GetLuaClassKey() : luabridge::ClassKey<Event>::classKey();
  LuaSystem::Get().CallFunctionWithObject(entry->ref, &event, key);
}
}

LuaSystem& LuaSystem::Get()
{
  if (!s_Instance)
  {
    s_Instance = reinterpret_cast<LuaSystem*>(s_Storage);
    new (s_Storage) LuaSystem();
  }
  return *s_Instance;
}

bool LuaSystem::Exists()
{
  return s_Instance != nullptr;
}

LuaSystem::LuaSystem()
{
  OpenState();
  // Script events and the values scripts add to game states belong to
  // this layer; the engine reaches them through these hooks.
  ScriptEvent::InstallSendResolver();
  GameStateScripts::InstallScriptValueAccess();
  // Settings reach their setters through the main state from now on.
  Settings::SetScriptStateSource(
    []() -> lua_State* { return s_Instance ? s_Instance->GetState() : nullptr; });
  // Registrations hand their classes to this system from now on, unless
  // another binding (a test's) is installed already.
  if (Meta::ScriptBinding* previous = Meta::SetScriptBinding(&s_RegistrationBinding))
    Meta::SetScriptBinding(previous);
}

LuaSystem::~LuaSystem()
{
  CloseState();
}

void LuaSystem::Shutdown()
{
  if (s_Instance)
    s_Instance->CloseState();
  PrintRepeatedErrorCounts();
}

void LuaSystem::OpenState()
{
  m_State = ScriptMemory::NewState();
  lua_State* L = m_State;
  luaL_openlibs(L);
  // os.exit ends the game through its shutdown, not the process at once.
  ScriptExit::Install(L);
  RegisterGlobals();
  lua_atpanic(L, &LuaGlobals::Panic);
  lua_gc(L, LUA_GCSTOP, 0);
  luaopen_lfs(L);
  lua_settop(L, 0);
  ScriptInterrupt::Attach(L);
}

void LuaSystem::RegisterGlobals()
{
  lua_pushvalue(m_State, LUA_GLOBALSINDEX);
  luaL_register(m_State, nullptr, LuaGlobals::Functions());
  lua_pop(m_State, 1);
}

double LuaSystem::ClosingSeconds()
{
  const char* const given = std::getenv("EMBERHOLLOW_CLOSING_SECONDS");
  if (!given || !*given)
    return kClosingSeconds;
  char* end = nullptr;
  const double seconds = std::strtod(given, &end);
  return *end == '\0' && std::isfinite(seconds) && seconds > 0.0 ? seconds : kClosingSeconds;
}

void LuaSystem::CloseState()
{
  if (!m_State)
    return;
  if (const LuaScriptFile* closing = GetScriptFile(m_ClosingFile))
  {
    // A closing script that never ends must not keep the game from ending.
    const ScriptInterrupt::TimeLimit limit(ClosingSeconds(), closing->GetPath());
    RunCachedChunk(m_ClosingFile);
  }
  for (const std::unique_ptr<LuaScriptFile>& file : m_Files)
    ScriptFileWatch::Unwatch(file.get());
  m_Files.clear();
  m_Prototypes.clear();
  m_Queue.clear();
  m_Entries.clear();
  m_BindingOrder.clear();
  m_Constructors.clear();
  m_Binder.reset();
  luabridge::LuaRef::markStateClosed(m_State);
  ScriptInterrupt::Detach(m_State);
  ScriptMemory::Forget(m_State);
  lua_close(m_State);
  m_State = nullptr;
  m_MainMutex.reset();
}

const Meta::Data* LuaSystem::GetType() const
{
  return FindType("LuaSystem");
}

const Meta::Data* LuaSystem::FindType(const std::string& name)
{
  return Meta::Data::Find(name);
}

// ------------------------------------------------------------------ frames

namespace
{
int CollectorStep(lua_State* L)
{
  lua_gc(L, LUA_GCSTEP, 100);
  return 0;
}
}

void LuaSystem::Update(float)
{
  // The step runs the finalisers of what it collects, script functions
  // among them (a "__gc" given to a newproxy), which may raise.
  if (m_State)
    RunProtected(m_State, "the garbage collector running a finaliser", &CollectorStep, nullptr);
}

// ------------------------------------------------------------ start-up

void LuaSystem::Initialize()
{
  if (!m_State)
    return;
  Event::SetScriptCaller(&CallScriptWithEvent);
  DebugScript::Install();
  RunLanesScript();
  BindSystemClass();
  RegisterLuaComponents();
  RegisterGameStates();
  BindQueuedClasses();
  RunCachedChunk(LoadScript(DataPath("LuaScripts/Globals/Global.lua")));
  m_ClosingFile = LoadScript(DataPath("LuaScripts/Globals/Closing.lua"));
  m_MainMutex = std::make_unique<std::mutex>();
}

void LuaSystem::RunLanesScript()
{
  // The stand-in for Lua Lanes: its configuration script runs when present.
  const std::string path = DataPath("LuaScripts/Globals/lanes.lua");
  const Util::ReadFailure failure = Util::ProbeRead(path);
  if (failure.Failed())
  {
    if (!failure.Missing())
      PrintError(Util::CannotRead("script", path, failure));
    return;
  }
  lua_State* L = m_State;
  const int top = lua_gettop(L);
  if (LoadScriptChunk(L, path) == 0)
    lua_pcall(L, 0, LUA_MULTRET, 0);
  lua_settop(L, top);
}

void LuaSystem::BindSystemClass()
{
  Meta::Data& record = Meta::TypeOf<System>();
  record.Init("System", static_cast<std::uint32_t>(sizeof(System)),
              Meta::DerivedClassInfoNoConstructors<System>::Instance(), false, false);
  ClearConstructors();
  SetClass<System>();
  BindClass(&record);
}

void LuaSystem::RegisterGameStates()
{
  const Meta::Data* manager = FindType("GameStateManager");
  Meta::Method* registration = manager ? manager->GetMethod("RegisterGameStates") : nullptr;
  if (registration)
    registration->Invoke();
  GameStateScripts::RegisterGameStates();
}

void LuaSystem::BindQueuedClasses()
{
  for (auto& [key, classes] : m_Queue)
  {
    m_BindingLevel = key;
    // Binding may queue more classes under later keys: walk by index.
    for (std::size_t i = 0; i < classes.size(); ++i)
    {
      const PendingClass pending = classes[i];
      m_Binder = pending.binder;
      m_Constructors = pending.constructors;
      AddClass(pending.record, key);
    }
  }
}

void LuaSystem::RunCachedChunk(int fileIndex)
{
  LuaScriptFile* file = GetScriptFile(fileIndex);
  if (!file || !file->HasChunk() || !m_State)
    return;
  const int top = lua_gettop(m_State);
  file->PushChunk(m_State);
  ReportError(m_State, lua_pcall(m_State, 0, LUA_MULTRET, 0));
  lua_settop(m_State, top);
}

void LuaSystem::RunGameInitialize()
{
  LuaSystem& system = Get();
  if (!system.m_State)
    return;
  LuaScript script;
  script.Load(DataPath("LuaScripts/GameInitialize.lua"));
  script.Run();
  script.RegisterFunction("InitializeGame");
  const int ref = script.GetFunction("InitializeGame");
  if (ref != LUA_REFNIL)
    system.CallFunction(ref);
}

// ------------------------------------------------------------- errors

void LuaSystem::ReportError(lua_State* L, int status)
{
  if (status == 0)
    return;
  if (status == LUA_YIELD)
  {
    luaL_traceback(L, L, nullptr, 0);
    PrintError(std::string("Function Yielded.\n ") + lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  else if (status == LUA_ERRMEM)
    PrintCountedError(ScriptMemory::PlaceMemoryError(ErrorText(L, -1)));
  else
    PrintError(ErrorText(L, -1));
}

std::string LuaSystem::ErrorText(lua_State* L, int index)
{
  if (index < 0 && index > LUA_REGISTRYINDEX)
    index = lua_gettop(L) + 1 + index;
  const int type = lua_type(L, index);
  if (type == LUA_TSTRING || type == LUA_TNUMBER)
  {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
  }
  std::string text = std::string("error object is a ") + lua_typename(L, type) + " value";
  if (type == LUA_TBOOLEAN)
    text += lua_toboolean(L, index) ? ": true" : ": false";
  else if (luaL_getmetafield(L, index, "__tostring"))
  {
    // The value's own text; a "__tostring" that fails or gives no string
    // adds nothing.
    const int top = lua_gettop(L) - 1;
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING)
      text += std::string(": ") + lua_tostring(L, -1);
    lua_settop(L, top);
  }
  return "(" + text + ")";
}

void LuaSystem::PrintError(const std::string& message)
{
  // A script ended by a stop signal or by os.exit is no script error; the
  // interruption or the exit is logged where it happens.
  if (ScriptInterrupt::IsStopMessage(message) || ScriptExit::IsExitMessage(message))
    return;
  WriteErrorLine("Lua Error: " + message);
}

void LuaSystem::PrintCountedError(const std::string& message)
{
  // An error raised every frame is printed once, then again with its count
  // at 10, 100, 1000, ... repeats, and the final count at shutdown.
  if (ScriptInterrupt::IsStopMessage(message) || ScriptExit::IsExitMessage(message))
    return;
  unsigned count = 0;
  {
    std::lock_guard<std::mutex> lock(ErrorCountsMutex());
    std::map<std::string, unsigned>& counts = ErrorCounts();
    const auto found = counts.find(message);
    // A new text past its place's budget is only counted for the place.
    if (found == counts.end() && !ErrorSites().Admit(ErrorSite(message), message))
      return;
    count = ++counts[message];
  }
  if (count == 1)
    WriteErrorLine("Lua Error: " + message);
  else if (IsPowerOfTen(count))
    WriteErrorLine("Lua Error (" + std::to_string(count) + " times so far): " + message);
}

void LuaSystem::PrintRepeatedErrorCounts()
{
  std::map<std::string, unsigned> counts;
  std::vector<ReportSiteBudget::Unwritten> unwritten;
  {
    std::lock_guard<std::mutex> lock(ErrorCountsMutex());
    counts.swap(ErrorCounts());
    unwritten = ErrorSites().TakeUnwritten();
  }
  for (const auto& entry : counts)
    if (entry.second > 1 && !IsPowerOfTen(entry.second))
      WriteErrorLine("Lua Error (" + std::to_string(entry.second) +
                     " times in all): " + entry.first);
  for (const ReportSiteBudget::Unwritten& site : unwritten)
    WriteErrorLine("Lua Error " + ReportSiteBudget::Summary(site));
}

int LuaSystem::NameErrorFunction(lua_State* L)
{
  // A value that is no string (a number is its text, anything else is
  // described) is placed at the script line that raised it, as "error"
  // places a message.
  const bool isText = lua_type(L, 1) == LUA_TSTRING;
  std::string message = ErrorText(L, 1);
  lua_Debug frame;
  for (int level = 1; lua_getstack(L, level, &frame); ++level)
  {
    lua_getinfo(L, "Snlf", &frame);
    if (std::strcmp(frame.what, "C") == 0)
    {
      lua_pop(L, 1);
      continue;
    }
    // A function the engine called has no name of its own in Lua: the
    // global that holds it names it.
    std::string name = frame.name ? frame.name : GlobalNameOf(L, lua_gettop(L));
    lua_pop(L, 1);
    if (!isText && frame.currentline > 0)
      message =
        std::string(frame.short_src) + ":" + std::to_string(frame.currentline) + ": " + message;
    const std::string function =
      !name.empty() ? "function '" + name + "'"
                    : "the function defined at line " + std::to_string(frame.linedefined);
    message += "\n(in " + function + " of " + frame.short_src + ")";
    break;
  }
  lua_pushlstring(L, message.data(), message.size());
  return 1;
}

bool LuaSystem::CallProtected(lua_State* L, int arguments, const char* caller)
{
  const int function = lua_gettop(L) - arguments;
  lua_pushcfunction(L, &NameErrorFunction);
  lua_insert(L, function);
  const int status = lua_pcall(L, arguments, LUA_MULTRET, function);
  lua_remove(L, function);
  if (status == 0)
    return true;
  // The message names the function and its script: counted per message.
  // Memory runs out without a message handler: its place was noted when the
  // allocation failed.
  if ((status == LUA_ERRRUN && lua_isstring(L, -1)) || status == LUA_ERRMEM)
  {
    std::string message = status == LUA_ERRMEM ? ScriptMemory::PlaceMemoryError(ErrorText(L, -1))
                                               : std::string(lua_tostring(L, -1));
    if (caller)
      message += std::string("\n(called by ") + caller + ")";
    PrintCountedError(message);
  }
  else
    ReportError(L, status);
  return false;
}

namespace
{
// A body run by RunProtected and its outcome.
struct ProtectedRun
{
  int (*body)(lua_State*);
  void* data;
  int status;
  std::string message;
};
}

int LuaSystem::RunBody(lua_State* L)
{
  // Everything from here on is inside the protected call, also what the
  // pushes allocate (the collector may run finalisers then).
  auto* run = static_cast<ProtectedRun*>(lua_touserdata(L, 1));
  lua_pushcfunction(L, &NameErrorFunction);
  const int handler = lua_gettop(L);
  lua_pushcfunction(L, run->body);
  lua_pushlightuserdata(L, run->data);
  run->status = lua_pcall(L, 1, 0, handler);
  if (run->status != 0)
    run->message = ErrorText(L, -1);
  return 0;
}

bool LuaSystem::RunProtected(lua_State* L, const char* caller, int (*body)(lua_State*), void* data)
{
  const int top = lua_gettop(L);
  ProtectedRun run{body, data, 0, std::string()};
  if (const int status = lua_cpcall(L, &RunBody, &run))
  {
    run.status = status;
    run.message = ErrorText(L, -1);
  }
  lua_settop(L, top);
  if (run.status == 0)
    return true;
  if (run.status == LUA_ERRMEM)
    PrintCountedError(ScriptMemory::PlaceMemoryError(run.message) + "\n(called by " + caller + ")");
  else if (run.status == LUA_ERRRUN)
    PrintCountedError(run.message + "\n(called by " + caller + ")");
  else
    PrintError(run.message + "\n(called by " + caller + ")");
  return false;
}

void LuaSystem::ReportError(int status)
{
  if (s_Instance && s_Instance->m_State)
    ReportError(s_Instance->m_State, status);
}

// ------------------------------------------------------------- calls

namespace
{
// Pushes the function of the registry reference and what `push` pushes
// (`arguments` values), calls it under CallProtected and puts the stack
// back.  True when the function returned; false after an error, or when
// there is no state to call it in.
template <class Push>
bool CallReference(lua_State* L, int ref, int arguments, Push push)
{
  if (!L)
    return false;
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  push(L);
  const bool returned = LuaSystem::CallProtected(L, arguments);
  lua_settop(L, top);
  return returned;
}
}

bool LuaSystem::CallFunction(int ref)
{
  return CallReference(m_State, ref, 0, [](lua_State*) {});
}

bool LuaSystem::CallFunctionWithNumber(int ref, float value)
{
  return CallReference(
    m_State, ref, 1, [value](lua_State* L) { lua_pushnumber(L, static_cast<lua_Number>(value)); });
}

bool LuaSystem::CallFunction(int ref, luabridge::LuaRef argument)
{
  return CallReference(m_State, ref, 1, [&argument](lua_State* L) { argument.push(L); });
}

bool LuaSystem::CallFunctionWithObject(int ref, void* object, const void* classKey)
{
  return CallReference(m_State, ref, 1, [object, classKey](lua_State* L) {
    luabridge::UserdataPtr::push(L, object, classKey);
  });
}

// ------------------------------------------------------- script files

int LuaSystem::LoadScript(const std::string& path)
{
  for (std::size_t i = 0; i < m_Files.size(); ++i)
    if (m_Files[i]->GetPath() == path)
      return static_cast<int>(i);
  if (!m_State)
    return -1;
  m_Files.push_back(std::make_unique<LuaScriptFile>(m_State, path));
  LuaScriptFile* file = m_Files.back().get();
  // The watcher performs the first load at once and every reload later.
  ScriptFileWatch::Watch(file);
  return static_cast<int>(m_Files.size() - 1);
}

LuaScriptFile* LuaSystem::GetScriptFile(int index) const
{
  if (index < 0 || static_cast<std::size_t>(index) >= m_Files.size())
    return nullptr;
  return m_Files[static_cast<std::size_t>(index)].get();
}

void LuaSystem::ReloadGlobals()
{
  RunCachedChunk(LoadScript(DataPath("LuaScripts/Globals/Global.lua")));
}

void LuaSystem::ForEachScriptFunction(
  const std::string& path, const Meta::Data* record,
  const std::function<void(const Meta::Data*, const std::string&)>& callback)
{
  std::ifstream file(path);
  if (!file)
    return;
  std::string line;
  while (Util::ReadLine(file, line))
  {
    const std::size_t keyword = line.find("function ");
    if (keyword == std::string::npos)
      continue;
    std::string rest = line.substr(keyword + 9);
    const std::size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
      continue;
    rest.erase(0, first);
    const std::size_t paren = rest.find('(');
    if (paren == std::string::npos)
      continue;
    const std::size_t blank = rest.find_first_of(" \t");
    const std::string name = rest.substr(0, blank < paren ? blank : paren);
    if (name == "Initialize")
      continue;
    if (record && record->GetMethod(name))
      continue;
    callback(record, name);
  }
}

// ------------------------------------------------------------- binding

void LuaSystem::AddClass(Meta::Data* record, int orderKey)
{
  if (!record)
    return;
  if (orderKey > m_BindingLevel)
  {
    m_Queue[orderKey].push_back(PendingClass{record, m_Binder, m_Constructors});
    return;
  }
  if (!m_Binder || !m_Binder->IsDerived())
  {
    BindClass(record);
    return;
  }
  const Meta::Data* base = record->GetParent();
  BindingEntry& entry = m_Entries[base];
  if (entry.bound)
  {
    BindClass(record);
    return;
  }
  entry.waiting.push_back(PendingClass{record, m_Binder, m_Constructors});
}

void LuaSystem::BindClass(Meta::Data* record)
{
  if (!m_State || !m_Binder)
    return;
  lua_State* L = m_State;
  const int top = lua_gettop(L);
  {
    luabridge::Namespace global = luabridge::getGlobalNamespace(L);
    // A copy: binding the entries may change the list.
    const ConstructorList constructors = m_Constructors;
    luabridge::Namespace result = m_Binder->BindClass(*record, global, constructors);
    result.pop(result.stackSize());
  }
  if (lua_gettop(L) != top)
  {
    // An entry's binding left values behind: drop them so they do not pile up.
    EH_ERROR("Binding the class " + record->GetName() + " left the Lua stack unbalanced");
    lua_settop(L, top);
  }
  m_Constructors.clear();
  m_BindingOrder.push_back(record);

  BindingEntry& entry = m_Entries[record];
  entry.bound = true;
  const std::vector<PendingClass> waiting = std::move(entry.waiting);
  entry.waiting.clear();
  for (const PendingClass& pending : waiting)
  {
    m_Binder = pending.binder;
    m_Constructors = pending.constructors;
    BindClass(pending.record);
  }
}

bool LuaSystem::IsBound(const Meta::Data* record) const
{
  const auto it = m_Entries.find(record);
  return it != m_Entries.end() && it->second.bound;
}

// ------------------------------------------------------- Lua components

void LuaSystem::AddLuaComponentPrototype(const std::string& name,
                                         std::shared_ptr<Component> prototype)
{
  m_Prototypes[name] = std::move(prototype);
}

Component* LuaSystem::GetLuaComponentPrototype(const std::string& name) const
{
  const auto it = m_Prototypes.find(name);
  return it == m_Prototypes.end() ? nullptr : it->second.get();
}

std::unique_ptr<Component> LuaSystem::CreateLuaComponent(const std::string& name) const
{
  const Component* prototype = GetLuaComponentPrototype(name);
  return prototype ? prototype->Clone() : nullptr;
}
