// The registration routines of the engine frame's classes: names, entries
// and hand-over to the script binding.
#include "core/Files.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/FileWatcher.h"
#include "engine/FrameRateController.h"
#include "engine/GameObject.h"
#include "engine/GameState.h"
#include "engine/GameStateManager.h"
#include "engine/GenericEvents.h"
#include "engine/Manager.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "engine/System.h"
#include "engine/WindowEvents.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"

namespace
{
using Meta::OrderKey::Default;

using Meta::NoConstructors;
using Meta::NoCopy;
}

// Each routine of this form specialises Meta::Register for one class and fills the record passed
// in through a local Registrar. A specialisation must be declared before any code that would
// instantiate the template for the same class, or the program is ill-formed.
template <>
void Meta::Register<Util::File>(Meta::Data& record)
{
  // Scripts read the data folder through it ("File.GetDataDirectory()") and
  // may declare component variables of the type word "File".
  Meta::Registrar<Util::File> r(record, "File");
  r.ValueHandler();
  r.Comment("The data folder, from which all game data is read.");
  r.AddStaticMethod("GetDataDirectory", &Util::File::GetDataDirectory).SetExpose();
  // The hand-over to the script binding comes after the entries, here and in the other routines
  // that make it, so the record is complete by then. New entries belong above this call.
  r.HandOver(Default);
}

template <>
void Meta::Register<Component>(Meta::Data& record)
{
  // Component is abstract, since Clone and GetType are pure virtual, so there is no plain
  // Component to construct.
  Meta::Registrar<Component> r(record, "Component", NoConstructors<Component>());
  r.AddMethod("GetId", &Component::GetId).SetExpose();
  // Gives null for a component that no object has taken yet, which includes a fresh copy.
  r.AddMethod("GetOwner", &Component::GetOwner).SetExpose();
  // Initialize and GetId are virtual, so the member pointers registered here reach the derived
  // type's override when called on a derived component.
  r.AddMethod("Initialize", &Component::Initialize).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GameObject>(Meta::Data& record)
{
  Meta::Registrar<GameObject> r(record, "GameObject", NoConstructors<GameObject>());
  r.AddMethod("Destroy", &GameObject::Destroy).SetExpose();
  // The cast names the form that takes an unsigned. The address of an overloaded member has no
  // single type, so the template could not deduce one without it.
  r.AddMethod("GetComponent",
              static_cast<Component* (GameObject::*)(unsigned) const>(&GameObject::GetComponent))
    .SetExpose();
  r.AddMethod("GetId", &GameObject::GetId).SetExpose();
  r.AddMethod("GetName", &GameObject::GetName).SetExpose();
  r.AddMethod("SetName", &GameObject::SetName).SetExpose();
  r.AddMethod("GetArchetype", &GameObject::GetArchetype).SetExpose();
  // Registered without SetExpose, unlike the methods around it, so it is not marked for exposure
  // to scripts.
  r.AddStaticMethod("RegisterLuaComponentName", &GameObject::RegisterLuaComponentName);
  r.AddMethod("AddComponent", static_cast<Component* (GameObject::*)(const std::string&)>(
                                &GameObject::AddComponent))
    .SetExpose();
  r.AddMethod("AddComponentUninitialized",
              static_cast<Component* (GameObject::*)(const std::string&)>(
                &GameObject::AddComponentUninitialized))
    .SetExpose();
  r.AddMethod("RemoveComponent", &GameObject::RemoveComponent).SetExpose();
  // Script component variables that hold an object id are declared with this word.
  Meta::ScriptHooks::RegisterValueHandler<unsigned>("GameObjectId");
  // Only a getter is given, so the space of an object can be read through this property but not
  // assigned.
  r.AddProperty(
     Meta::Property_get_class<GameObject, Engine::Space*>::Create("Space", &GameObject::GetSpace))
    .SetExpose();
  r.HandOver(Meta::OrderKey::GameObject);
}

// Adds no entries of its own. The record serves as the parent that the six event classes further
// down name with Parent<Event>.
template <>
void Meta::Register<Event>(Meta::Data& record)
{
  Meta::Registrar<Event> r(record, "Event", NoConstructors<Event>());
  r.HandOver(Default);
}

template <>
void Meta::Register<Engine::Manager>(Meta::Data& record)
{
  Meta::Registrar<Engine::Manager> r(record, "Manager", NoCopy<Engine::Manager>());
  r.ValueHandler();
  r.AddStaticMethod("EndGame", &Engine::Manager::EndGame);
  // This text describes the broadcast registered right after it, not EndGame above, so keep the
  // two together when entries are moved.
  r.Comment(
    "Sends a script event under the name to the engine and every space that is not paused.");
  r.AddStaticMethod("BroadcastEvent", static_cast<void (*)(const std::string&, ScriptEvent*)>(
                                        &Engine::Manager::BroadcastEvent))
    .SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<Engine::Space>(Meta::Data& record)
{
  using Engine::Space;
  Meta::Registrar<Space> r(record, "Space", NoConstructors<Space>());
  r.AddMethod("RegisterEvent",
              static_cast<void (Space::*)(const std::string&)>(&Space::RegisterEvent))
    .SetExpose();
  // The template number ties the candidates of one name together within a class: here 0 is
  // RegisterEvent, 1 is BroadcastEvent and 2 is BroadcastEventToObject. A further overload of one
  // of these names takes the same number, and a new name needs an unused one.
  r.AddOverload<0>("RegisterEvent",
                   static_cast<void (Space::*)(const std::string&)>(&Space::RegisterEvent))
    .SetExpose();
  r.AddOverload<0>(
     "RegisterEvent",
     static_cast<void (Space::*)(const std::string&, const std::string&)>(&Space::RegisterEvent))
    .SetExpose();
  r.AddMethod("SetPause", &Space::SetPause).SetExpose();
  r.AddMethod("SetHide", &Space::SetHide).SetExpose();
  r.AddMethod("SetLogicPause", &Space::SetLogicPause).SetExpose();
  r.AddMethod("IsPaused", &Space::IsPaused).SetExpose();
  r.AddMethod("IsHidden", &Space::IsHidden).SetExpose();
  r.AddMethod("IsLogicPaused", &Space::IsLogicPaused).SetExpose();
  // Script events, with or without a name; the candidates are tried in this order.
  r.AddOverload<1>("BroadcastEvent",
                   static_cast<void (Space::*)(ScriptEvent*)>(&Space::BroadcastEvent))
    .SetExpose();
  // A call with just an event fits the candidate above; a call with a name and an event does not,
  // because its first argument is a string, and so comes to this one.
  r.AddOverload<1>("BroadcastEvent", static_cast<void (Space::*)(const std::string&, ScriptEvent*)>(
                                       &Space::BroadcastEvent))
    .SetExpose();
  // Here the named form is the first candidate: a name, an event and the id 5 match it, while an
  // event and the id 5 match the second.
  r.AddOverload<2>("BroadcastEventToObject",
                   static_cast<void (Space::*)(const std::string&, ScriptEvent*, unsigned)>(
                     &Space::BroadcastEventToObject))
    .SetExpose();
  r.AddOverload<2>("BroadcastEventToObject", static_cast<void (Space::*)(ScriptEvent*, unsigned)>(
                                               &Space::BroadcastEventToObject))
    .SetExpose();
  r.AddMethod("CreateObject", &Space::CreateObject).SetExpose();
  r.AddMethod("GetGameObject", &Space::GetGameObject).SetExpose();
  r.AddMethod("DestroyAllGameObjects", &Space::DestroyAllGameObjects).SetExpose();
  // The three spaces, read-only: Space.Level, Space.HUD and Space.Menu.
  using SpaceAccessor = Meta::Property_static_class<Space, Space*, Space*>;
  // Each lambda asks for its space when the property is read, so no pointer is fixed at
  // registration time, when the spaces need not exist yet.
  r.AddProperty(SpaceAccessor::Create("Level", [] { return Space::Level(); })).SetExpose();
  r.AddProperty(SpaceAccessor::Create("HUD", [] { return Space::HUD(); })).SetExpose();
  r.AddProperty(SpaceAccessor::Create("Menu", [] { return Space::Menu(); })).SetExpose();
  // Space passes a key of its own instead of Default, as GameObject and GameState also do.
  r.HandOver(Meta::OrderKey::Space);
}

template <>
void Meta::Register<Engine::SpaceManager>(Meta::Data& record)
{
  Meta::Registrar<Engine::SpaceManager> r(record, "SpaceManager", NoCopy<Engine::SpaceManager>());
  r.ValueHandler();
  r.Parent<System>();
  r.AddStaticMethod("PrintAllGameObjects", &Engine::SpaceManager::PrintAllGameObjects).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<FrameRateController>(Meta::Data& record)
{
  Meta::Registrar<FrameRateController> r(record, "FrameRateController",
                                         NoCopy<FrameRateController>());
  r.Parent<System>();
  // A single accessor and no setter is passed, so dt can be read but not assigned. Next in
  // GameStateManager shows the form with both.
  r.AddProperty(Meta::Property_static_class<FrameRateController, float, float>::Create(
                  "dt", &FrameRateController::dt))
    .SetExpose();
  r.AddStaticMethod("GetFrameRate", &FrameRateController::GetFrameRate).SetExpose();
  r.AddStaticMethod("GetElapsedTime", &FrameRateController::GetElapsedTime).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<FileWatcher>(Meta::Data& record)
{
  // Files, the editor and reflection know the watcher; scripts get no class.
  Meta::Registrar<FileWatcher> r(record, "FileWatcher", NoCopy<FileWatcher>());
  // The routine stops here on purpose: with no HandOver call the record has its name and its
  // parent, but the class does not reach the script binding.
  r.Parent<System>();
}

template <>
void Meta::Register<GameStateManager>(Meta::Data& record)
{
  Meta::Registrar<GameStateManager> r(record, "GameStateManager", NoCopy<GameStateManager>());
  r.ValueHandler();
  r.Parent<System>();
  // The special state indices, read-only, and the next index.
  using IndexProperty = Meta::Property_static_class<GameStateManager, int, int>;
  // The property takes a function to call rather than a value, so each constant is wrapped in a
  // lambda that returns it.
  r.AddProperty(IndexProperty::Create("Invalid", [] { return GameStateManager::Invalid; }))
    .SetExpose();
  r.AddProperty(IndexProperty::Create("Quit", [] { return GameStateManager::Quit; })).SetExpose();
  r.AddProperty(IndexProperty::Create("Restart", [] { return GameStateManager::Restart; }))
    .SetExpose();
  // The one index property here with a setter: assigning it calls GameStateManager::SetNext, and
  // reading it calls GetNext.
  r.AddProperty(
     IndexProperty::Create("Next", &GameStateManager::GetNext, &GameStateManager::SetNext))
    .SetExpose();
  r.AddStaticMethod("SetNextState", &GameStateManager::SetNextState).SetExpose();
  // Not marked with SetExpose, while the other static methods of this class are.
  r.AddStaticMethod("RegisterGameStates", &GameStateManager::RegisterGameStates);
  r.AddStaticMethod("SetInitialState", &GameStateManager::SetInitialState).SetExpose();
  r.AddStaticMethod("GetGameState", &GameStateManager::GetGameState).SetExpose();
  r.AddStaticMethod("GetCurrentState", &GameStateManager::GetCurrentState).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GameState>(Meta::Data& record)
{
  Meta::Registrar<GameState> r(record, "GameState", NoConstructors<GameState>());
  // Overload numbers are counted per class, so 0 can be used again here although Space uses it
  // too. The two candidates differ in taking one string or two.
  r.AddOverload<0>("RegisterEvent",
                   static_cast<void (GameState::*)(const std::string&)>(&GameState::RegisterEvent))
    .SetExpose();
  r.AddOverload<0>("RegisterEvent",
                   static_cast<void (GameState::*)(const std::string&, const std::string&)>(
                     &GameState::RegisterEvent))
    .SetExpose();
  r.AddMethod("GetName", &GameState::GetName).SetExpose();
  // The script path: written to files, not bound to scripts.
  r.AddProperty(Meta::Property_class<GameState, const std::string&, const std::string&>::Create(
                  "ScriptName", &GameState::GetScriptPath, &GameState::SetScriptPath))
    .SetSerialize();
  // Known to reflection only: it has neither SetExpose nor a serialize flag.
  r.AddMethod("GetScript", &GameState::GetScript);
  // Names a state's script adds to the state ("this.score = 3") live in its script.
  r.AddProperty(Meta::Property_class_new<GameState>::Create(
                  "Lua_NewProperty", &GameState::GetScriptValue, &GameState::SetScriptValue))
    .SetExpose();
  r.HandOver(Meta::OrderKey::Script);
}

// ---- the engine's own events ----------------------------------------------------

template <>
void Meta::Register<GenericEvent::LogicUpdate>(Meta::Data& record)
{
  using GenericEvent::LogicUpdate;
  // The six event routines from here on share one shape: value handler, Event as parent, the
  // entries if there are any, then the hand-over. A new event can follow the same steps.
  Meta::Registrar<LogicUpdate> r(record, "LogicUpdate", NoConstructors<LogicUpdate>());
  r.ValueHandler();
  r.Parent<Event>();
  // The string is the name that scripts use and is independent of the C++ field. Renaming the
  // field needs a change only in the member pointer, while changing the string breaks scripts that
  // read it.
  r.AddMember("m_Dt", &LogicUpdate::m_Dt).SetExpose();
  r.AddMember("m_Elapsed", &LogicUpdate::m_Elapsed).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GenericEvent::Pause>(Meta::Data& record)
{
  using GenericEvent::Pause;
  Meta::Registrar<Pause> r(record, "Pause", NoConstructors<Pause>());
  r.ValueHandler();
  r.Parent<Event>();
  r.AddMember("m_Paused", &Pause::m_Paused).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GenericEvent::Hide>(Meta::Data& record)
{
  using GenericEvent::Hide;
  Meta::Registrar<Hide> r(record, "Hide", NoConstructors<Hide>());
  r.ValueHandler();
  r.Parent<Event>();
  r.AddMember("m_Hidden", &Hide::m_Hidden).SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<GenericEvent::EndOfFrame>(Meta::Data& record)
{
  using GenericEvent::EndOfFrame;
  // The only event here registered without NoConstructors. It has no entries either, so a handler
  // learns nothing from it beyond the fact that it was sent.
  Meta::Registrar<EndOfFrame> r(record, "EndOfFrame");
  r.ValueHandler();
  r.Parent<Event>();
  r.HandOver(Default);
}

template <>
void Meta::Register<WindowResize>(Meta::Data& record)
{
  Meta::Registrar<WindowResize> r(record, "WindowResize", NoConstructors<WindowResize>());
  r.ValueHandler();
  r.Parent<Event>();
  // The values of this event go through getters, not member pointers as in LogicUpdate, and no
  // setter is given, so a handler cannot change the size that later handlers read through these
  // properties.
  r.AddProperty(
     Meta::Property_get_class<WindowResize, unsigned>::Create("Width", &WindowResize::GetWidth))
    .SetExpose();
  r.AddProperty(
     Meta::Property_get_class<WindowResize, unsigned>::Create("Height", &WindowResize::GetHeight))
    .SetExpose();
  // Despite its name this yields a ScreenMode and not a bool, unlike InFocus of WindowFocus, so it
  // should not be treated as a plain yes or no.
  r.AddProperty(Meta::Property_get_class<WindowResize, ScreenMode>::Create(
                  "Fullscreen", &WindowResize::GetFullscreen))
    .SetExpose();
  r.HandOver(Default);
}

template <>
void Meta::Register<WindowFocus>(Meta::Data& record)
{
  Meta::Registrar<WindowFocus> r(record, "WindowFocus", NoConstructors<WindowFocus>());
  r.ValueHandler();
  r.Parent<Event>();
  // One event class covers both gaining and losing the focus; a handler tells them apart by this
  // bool, which has a getter only.
  r.AddProperty(
     Meta::Property_get_class<WindowFocus, bool>::Create("InFocus", &WindowFocus::GetInFocus))
    .SetExpose();
  r.HandOver(Default);
}
