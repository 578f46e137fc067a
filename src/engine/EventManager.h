#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Event;
class Component;
class GameObject;
class GameState;
class LuaScript;

namespace Engine
{
// Binds handlers to event names and sends events to them.  An event's entry
// is looked up by the 32-bit FNV-1a hash of its name and then by the name
// itself: two names of the same hash are two events.  Handlers of one name
// run in ascending order of their receivers' addresses.  Sends may nest and handlers
// may connect and disconnect while a send is in progress: connections made
// during a send are applied when the outermost send returns, removals take
// effect at once (the bind is destroyed and its place is skipped).
class EventManager
{
public:
  using Hash = std::uint32_t;

  // One receiver bound to one event name.  Call must not touch the bind after
  // the handler returns: the handler may have disconnected its own receiver.
  class EventBind
  {
  public:
    explicit EventBind(const void* receiver) : m_Receiver(receiver) {}
    EventBind(const EventBind&) = delete;
    EventBind& operator=(const EventBind&) = delete;
    virtual ~EventBind() = default;
    virtual void Call(Event* event) = 0;
    // The slot that would hand the handler to a job queue of the scripts
    // instead of running it; the program runs every handler at once, so no
    // bind does anything here.
    virtual void QueueLuaJob(std::uintptr_t argument) { static_cast<void>(argument); }
    const void* GetReceiver() const { return m_Receiver; }

  private:
    const void* m_Receiver;
  };

  // A member function of an engine object (component, system).
  template <class T>
  class EventBindObject : public EventBind
  {
  public:
    using Method = void (T::*)(Event*);
    EventBindObject(T* receiver, const void* key, Method method)
      : EventBind(key), m_Object(receiver), m_Method(method)
    {
    }
    void Call(Event* event) override
    {
      T* object = m_Object;
      const Method method = m_Method;
      (object->*method)(event);
    }

  private:
    T* m_Object;
    Method m_Method;
  };

  // A named function of a Lua script object.
  class EventBindLuaObject : public EventBind
  {
  public:
    EventBindLuaObject(LuaScript* script, std::string functionName);
    void Call(Event* event) override;
    LuaScript* GetScript() const { return m_Script; }
    const std::string& GetFunctionName() const { return m_FunctionName; }

  private:
    LuaScript* m_Script;
    std::string m_FunctionName;
  };

  // A game state's script handler.
  class EventBindGameState : public EventBind
  {
  public:
    EventBindGameState(GameState* state, std::string handlerName);
    void Call(Event* event) override;

  private:
    GameState* m_State;
    std::string m_HandlerName;
  };

  EventManager() = default;
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;
  ~EventManager();

  // 32-bit FNV-1a over the bytes of the name.
  static constexpr Hash HashName(std::string_view name)
  {
    Hash hash = 2166136261u;
    for (const char c : name)
    {
      hash ^= static_cast<unsigned char>(c);
      hash *= 16777619u;
    }
    return hash;
  }

  // An event name with its hash, worked out once by senders of many events
  // of one name.  The name must outlive the value.
  struct HashedName
  {
    explicit HashedName(std::string_view eventName) : name(eventName), hash(HashName(eventName)) {}
    std::string_view name;
    Hash hash;
  };

  // The key under which a receiver's binds are kept.  Components are keyed by
  // their Component address so that sends to an object's components and
  // DisconnectAll with a Component pointer find them.
  static const void* ReceiverKey(const void* receiver) { return receiver; }
  static const void* ReceiverKey(const Component* receiver) { return receiver; }

  template <class T>
  void Connect(T* receiver, void (T::*method)(Event*), const std::string& eventName)
  {
    const void* key = ReceiverKey(receiver);
    AddBind(eventName, std::make_unique<EventBindObject<T>>(receiver, key, method));
  }
  void ConnectLuaObject(LuaScript* script, const std::string& eventName,
                        const std::string& functionName);
  // The function name is the event name followed by "Event".
  void ConnectLuaObject(LuaScript* script, const std::string& eventName);
  void ConnectGameState(GameState* state, const std::string& eventName,
                        const std::string& handlerName);
  void ConnectGameState(GameState* state, const std::string& eventName);
  // Adds any bind under the name; the manager owns it from here on.
  void AddBind(const std::string& eventName, std::unique_ptr<EventBind> bind);

  // Calls every bind of the name in receiver order.
  void SendEvent(const std::string& eventName, Event* event);
  // Calls only the first bind of each of the object's components, in the
  // object's component order.
  void SendEventToObject(const GameObject& object, const std::string& eventName, Event* event);
  // The same, with the name's hash worked out once.
  void SendEventToObject(const GameObject& object, const HashedName& eventName, Event* event);

  // Removes every bind of the receiver, also those waiting to be added.
  template <class T>
  void DisconnectAll(T* receiver)
  {
    DisconnectReceiver(ReceiverKey(receiver));
  }
  void DisconnectReceiver(const void* receiver);

  // A sender may hold the manager across a send of its own; changes made
  // meanwhile are applied when the outermost EndDispatch returns.
  void BeginDispatch() { ++m_DispatchDepth; }
  void EndDispatch();
  std::uint32_t GetDispatchDepth() const { return m_DispatchDepth; }

  // Inspection: the number of live binds under a name, the number of event
  // entries ever made, and whether a receiver has a receiver entry.
  std::size_t CountBinds(std::string_view eventName) const;
  std::size_t CountEventEntries() const { return m_Events.size(); }
  bool HasReceiver(const void* receiver) const;

private:
  using BindPair = std::pair<const void*, std::unique_ptr<EventBind>>;
  using BindList = std::vector<BindPair>;

  struct EventEntry
  {
    Hash hash;
    std::string name;
    BindList binds;
  };
  // Event entries are never removed, so their places in the event table
  // name them for good.
  using EventIndex = std::size_t;
  static constexpr EventIndex kNoEvent = static_cast<EventIndex>(-1);
  struct ReceiverEntry
  {
    const void* receiver;
    // The event of each of the receiver's binds (one element per bind, so
    // an event may repeat).
    std::vector<EventIndex> events;
  };
  struct PendingAddition
  {
    std::string name;
    const void* receiver;
    std::unique_ptr<EventBind> bind;
  };
  struct PendingRemoval
  {
    EventIndex event;
    const void* receiver;
  };

  std::vector<EventIndex>& FindOrAddReceiver(const void* receiver);
  EventIndex FindOrAddEvent(const std::string& name);
  // The entry of the name, or kNoEvent.
  EventIndex FindEvent(const HashedName& name) const;
  void RemoveBind(EventIndex event, const void* receiver);
  void ApplyBind(const std::string& name, const void* receiver, std::unique_ptr<EventBind> bind);

  std::vector<EventEntry> m_Events;
  std::vector<ReceiverEntry> m_Receivers;
  std::uint32_t m_DispatchDepth = 0;
  std::vector<PendingAddition> m_PendingAdditions;
  std::vector<PendingRemoval> m_PendingRemovals;
};
}
