#pragma once
#include "engine/System.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct lua_State;
class LuaScriptFile;
class Component;
class LuaComponent;
class LuaProperty;
namespace Meta
{
class Data;
class ScriptClassBinder;
template <class T>
class ScriptClassBinderOf;
template <class T, class Base>
class DerivedScriptClassBinder;
class ScriptConstructor;
template <class T, class... Args>
class ScriptConstructorOf;
using ScriptConstructorList = std::vector<std::shared_ptr<ScriptConstructor>>;
}
namespace Util
{
class Serializer;
}
namespace luabridge
{
class LuaRef;
class Namespace;
}

// The engine-wide system that owns the one Lua state in which every script
// runs.  It is created on first use, during static initialisation, by the
// first class registration, and binds the reflected classes to Lua in the
// order their registrations ask for.  It keeps the script-file cache, calls
// into Lua under protected calls (printing every error as a "Lua Error:"
// line and going on), steps the collector once per frame and runs the global,
// start-up and closing scripts.
class LuaSystem : public System
{
public:
  // Class binders and script constructors (reflection/ScriptClassBinding.h)
  // and held-back classes.
  using ClassBase = Meta::ScriptClassBinder;
  template <class T>
  using Class = Meta::ScriptClassBinderOf<T>;
  template <class T, class Base>
  using DerivedClass = Meta::DerivedScriptClassBinder<T, Base>;
  using ConstructorBase = Meta::ScriptConstructor;
  template <class T, class... Args>
  using Constructor = Meta::ScriptConstructorOf<T, Args...>;
  struct PendingClass;

  using ClassBinder = std::shared_ptr<ClassBase>;
  using ConstructorList = Meta::ScriptConstructorList;

  static LuaSystem& Get();
  static bool Exists();
  // The program's orderly end of scripting: runs "LuaScripts/Globals/
  // Closing.lua", drops the script-file cache and closes the state.  Later
  // calls do nothing.  The entry point calls it before it returns.
  static void Shutdown();

  ~LuaSystem() override;
  LuaSystem(const LuaSystem&) = delete;
  LuaSystem& operator=(const LuaSystem&) = delete;

  // One collector step per frame; dt is not used.
  void Update(float dt) override;
  // Completes the start-up of scripting: the lanes script, System and the
  // classes waiting for it, the game states, the held-back classes by order
  // key, the global script, the closing script's cache entry and the
  // main-state mutex.
  void Initialize() override;
  const Meta::Data* GetType() const override;

  lua_State* GetState() const { return m_State; }
  bool IsClosed() const { return m_State == nullptr; }

  // Prints the outcome of a protected call or a load: nothing for 0, the
  // traceback for a yield, else "Lua Error: " and the error on top of L
  // (ErrorText); "not enough memory" with the script and line where the
  // allocation failed, counted as PrintCountedError counts.
  static void ReportError(lua_State* L, int status);
  // The text of the error value at the index: a string or a number as it
  // is; any other value named by its type, with its own text where it has
  // one (a boolean's, or what its "__tostring" gives):
  // "(error object is a table value: ...)".
  static std::string ErrorText(lua_State* L, int index);
  static void ReportError(int status);
  // Prints "Lua Error: " and the message on standard output and writes the
  // same line to the game's log file.
  static void PrintError(const std::string& message);
  // The same for the errors of the engine's calls (every frame, perhaps),
  // whose messages name the function and its script: a message printed
  // before is only counted, and printed again with its count at 10, 100,
  // 1000, ... repeats.
  static void PrintCountedError(const std::string& message);
  // Prints the count of every message repeated since the last call (at
  // shutdown), unless it was just printed with that count.
  static void PrintRepeatedErrorCounts();

  // Calls the function below its arguments on top of L under a protected
  // call; its results stay on the stack.  An error is printed with the Lua
  // function and the script it was raised in and, when given, the engine's
  // caller ("called by ..."), and counted per message (PrintCountedError).
  // True when the function returned.
  static bool CallProtected(lua_State* L, int arguments, const char* caller = nullptr);
  // Runs `body` with `data` as a light userdata (its argument 1) under a
  // protected call, errors as CallProtected prints them: the engine's own
  // reads of script values, which may run script code (metamethods) that
  // raises.  The stack is back at its height afterwards.  True when the
  // body returned.
  static bool RunProtected(lua_State* L, const char* caller, int (*body)(lua_State*), void* data);

  // Calls the function of the registry reference under a protected call with
  // no arguments, with a number, or with the referenced value; errors are
  // printed.  The stack is back at its height afterwards.  True when the
  // function returned, false when it raised an error (or there is no state).
  bool CallFunction(int ref);
  bool CallFunctionWithNumber(int ref, float value);
  bool CallFunction(int ref, luabridge::LuaRef argument);
  // Calls with one object argument pushed as a pointer userdata under the
  // class key (nil for null).
  bool CallFunctionWithObject(int ref, void* object, const void* classKey);

  // The cache index of the file (creating and loading it when the path is
  // new; paths are compared byte for byte).
  int LoadScript(const std::string& path);
  LuaScriptFile* GetScriptFile(int index) const;
  std::size_t GetScriptFileCount() const { return m_Files.size(); }
  // Reruns "LuaScripts/Globals/Global.lua" (after a file that it loads
  // through the global "loadfile" changed).
  void ReloadGlobals();

  // Runs "LuaScripts/GameInitialize.lua" in a temporary script and calls its
  // "InitializeGame".
  static void RunGameInitialize();

  // Writes the script-interface autocompletion file: every registered type
  // with its own methods (operators left out) and properties.  An unopenable
  // path writes nothing.
  static void WriteAutocomplete(const std::string& path);

  // Calls back with every function name that a script file declares ("function "
  // followed by the name), in file order, except "Initialize" and the names
  // the record already has as methods.
  static void ForEachScriptFunction(
    const std::string& path, const Meta::Data* record,
    const std::function<void(const Meta::Data* record, const std::string& name)>& callback);

  // Pushes onto the main state the value at the index of another state:
  // nil, booleans, numbers and strings as they are, tables copied deeply,
  // bound objects re-pushed (pointers as pointers, values as copies),
  // functions and threads as nil.  Takes the main-state mutex for states of
  // another Lua universe.
  void MoveValue(lua_State* from, int index);
  // The same for a caller that already holds the main-state mutex (it is not
  // taken again).
  void MoveValueLocked(lua_State* from, int index);
  // True when both states belong to one Lua universe (they share the
  // registry: a state and its threads).
  static bool SameUniverse(lua_State* a, lua_State* b);
  // Null until Initialize creates it.
  std::mutex* GetMainMutex() const { return m_MainMutex.get(); }

  // -- class binding --------------------------------------------------------
  // The current class binder: the registration of T installs one
  // (LuaBinding.h has the typed forms).
  void SetClassBinder(ClassBinder binder) { m_Binder = std::move(binder); }
  template <class T>
  void SetClass();
  template <class T, class Base>
  void SetDerivedClass();
  // Appends a script constructor to the constructor list.
  void AddConstructor(std::shared_ptr<ConstructorBase> constructor)
  {
    m_Constructors.push_back(std::move(constructor));
  }
  // Appends a script constructor of T taking Args.
  template <class T, class... Args>
  void AddConstructor();
  // Empties the constructor list (start of every registration).
  void ClearConstructors() { m_Constructors.clear(); }
  // Hands a record over: bound now, held back until its order key's turn,
  // or waiting for its base to be bound.
  void AddClass(Meta::Data* record, int orderKey);
  // Binds the record at once with the current binder and constructors, then
  // the classes that waited for it.
  void BindClass(Meta::Data* record);
  bool IsBound(const Meta::Data* record) const;
  // Every record bound so far, in binding order.
  const std::vector<const Meta::Data*>& GetBindingOrder() const { return m_BindingOrder; }
  int GetBindingLevel() const { return m_BindingLevel; }
  const ClassBinder& GetCurrentBinder() const { return m_Binder; }
  const ConstructorList& GetConstructors() const { return m_Constructors; }

  // The record registered under the name, or null.
  static const Meta::Data* FindType(const std::string& name);

  // The Lua component whose script is being run (its script registers its
  // functions and events through it); null between calls into component
  // scripts.  LuaComponent keeps it (LuaComponent::Scope).
  Component* GetComponentBeingLoaded() const { return m_ComponentBeingLoaded; }
  void SetComponentBeingLoaded(Component* component) { m_ComponentBeingLoaded = component; }

  // Every ".lua" file below the data folder's "LuaScripts/Components/" becomes
  // a Lua component type: its prototype, type id, variables (from the header)
  // and script functions (as methods of LuaComponent).  Called by Initialize.
  void RegisterLuaComponents();
  // Reads the variable block of a component script (the reader stands right
  // after "--[[!"): dependencies and variables with their defaults, stored in
  // the prototype and the type's tables.  Every fault is reported; reading
  // goes on where it can.
  void RegisterScriptVariables(LuaComponent& prototype, const std::string& typeName,
                               Util::Serializer& reader);
  // The script value handler of a data type word, or an empty pointer.
  static std::shared_ptr<LuaProperty> FindLuaProperty(const std::string& dataType);

  // Prototypes of the Lua component types by type name.
  void AddLuaComponentPrototype(const std::string& name, std::shared_ptr<Component> prototype);
  Component* GetLuaComponentPrototype(const std::string& name) const;
  // A new component of the Lua component type: a clone of its prototype;
  // null for a name without a prototype.
  std::unique_ptr<Component> CreateLuaComponent(const std::string& name) const;

  // How long the closing script ("LuaScripts/Globals/Closing.lua") may run
  // before it is ended and the shutdown goes on, in seconds.
  static constexpr double kClosingSeconds = 5.0;
  // That limit: kClosingSeconds, or the seconds (a number above 0) of the
  // test switch EMBERHOLLOW_CLOSING_SECONDS, with which a test whose closing
  // script must run whole on a loaded machine gives it its guard's time.
  static double ClosingSeconds();

private:
  LuaSystem();
  // The message handler of the engine's calls: adds to the error message
  // the Lua function it was raised in and that function's script; an error
  // value that is no string becomes its ErrorText with the script line.
  static int NameErrorFunction(lua_State* L);
  // The body of RunProtected's protected call: runs the body it is given
  // (a light userdata at 1) under that handler and keeps its outcome.
  static int RunBody(lua_State* L);
  void OpenState();
  void CloseState();
  void RegisterGlobals();
  void RunLanesScript();
  void RunCachedChunk(int fileIndex);
  void BindSystemClass();
  void RegisterGameStates();
  void BindQueuedClasses();

  struct BindingEntry
  {
    bool bound = false;
    std::vector<PendingClass> waiting;
  };

  std::unique_ptr<std::mutex> m_MainMutex;
  std::vector<std::unique_ptr<LuaScriptFile>> m_Files;
  Component* m_ComponentBeingLoaded = nullptr;
  lua_State* m_State = nullptr;
  ClassBinder m_Binder;
  ConstructorList m_Constructors;
  std::unordered_map<const Meta::Data*, BindingEntry> m_Entries;
  std::vector<const Meta::Data*> m_BindingOrder;
  int m_ClosingFile = -1;
  std::map<int, std::vector<PendingClass>> m_Queue;
  int m_BindingLevel = 0;
  std::unordered_map<std::string, std::shared_ptr<Component>> m_Prototypes;
};

// A class held back (until its order key's turn or until its base is bound)
// with the binder and constructors its registration installed.
struct LuaSystem::PendingClass
{
  Meta::Data* record;
  ClassBinder binder;
  ConstructorList constructors;
};
