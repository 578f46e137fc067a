// The one ordered list of type registrations.
//
// Type ids come from one counter in the order in which records are filled, so
// the order of the registrations is fixed here, once, rather than left to the
// order of static initialisers across files (which the compiler and linker do
// not define).  InitializeTypes runs before main does anything else.  The
// list sits at the top of the libraries because it names classes of all of
// them; the machinery it runs is the reflection library's (TypeRegistry.h).
//
// Adding a reflected class:
//   1. define its routine `template <> void Meta::Register<T>(Meta::Data&)` in
//      the class's own source file (see reflection/Registrar.h; enumerations
//      use RegisterEnumeration from EnumRegistration.h with their
//      EnumRegister companion structure);
//   2. declare the class in the block of declarations below (a forward
//      declaration is enough);
//   3. add its line to InitializeTypes at its place in the list.
// The built-in records follow the classes, so a data member of a built-in type
// registered earlier fills its record on first use and the built-in fill
// completes it afterwards.

#include "app/TypeList.h"

#include "reflection/EnumLua.h"
#include "reflection/TypeRegistry.h"
#include "script/LuaSystem.h"

// Classes registered below (declarations only; each routine lives with its class).
class Window;
class PerformanceData;
namespace Util
{
class File;
}
class Automation;
class BoundInput;
class Gamepad;
class InputManager;
class GamePadDisconnect;
struct EnumRegisterMouseButtonID;
class LuaScript;
class Component;
class GameObject;
class Event;
class EditorEvent;
class ArchetypePropertyEvent;
class ComponentDeleteEvent;
class ComponentAddEvent;
class EditFloorEvent;
class FloorSizeEvent;
class ObjectDeleteEvent;
class ObjectAddEvent;
class PositionEvent;
class PropertyEvent;
class RotationEvent;
class ScaleEvent;
class FrameRateController;
class GraphicsUpdate;
class WindowResize;
class WindowFocus;
class FileWatcher;
class PhysicsSystem;
class ColliderCube;
class ColliderSphere;
class ColliderAxisCube;
class ColliderArc;
class ColliderPlane;
class Material;
class PhysicsBody;
class Collision;
class GhostCollision;
class DiffGroupCollision;
class GameStateManager;
class SoundSystem;
class SoundSpace;
class SoundInstance;
class SoundEventDesc;
class SoundParameterDesc;
class EditorSystem;
class RandomWindow;
class RandomPreset;
class DebugWindow;
class RoomManager;
class Biome;
class RoomData;
class ObjectData;
class RoomRay;
class Room;
class EnemyTarget;
class TargetEvent;
namespace Fuzzy
{
struct Set;
class System;
}
class RoomStatistic;
class GameStatistics;
class EditorWindow;
class RoomEditor;
class ObjectEditor;
struct EnumRegisterEditorMode;
struct EnumRegisterObjectMode;
struct EnumRegisterFloorMode;
class Settings;
class SettingsHelper;
class Transform;
class Hierarchy;
class GameState;
class TestComp;
class Wall;
class WallMeshGenerator;
class CustomMesh;
class Billboard;
class TexturedMesh;
class ConstructMesh;
class EditorMesh;
struct EnumRegisterRandomType;
class WallMesh;
class ShaderComponent;
class BaseGraphicsComponent;
class GraphicsMaterial;
class Mesh;
class Light;
struct EnumRegisterLightType;
class Camera;
class CameraController;
class CameraFocus;
class CameraInformation;
class MeshChanged;
class SkinnedMesh;
class PlayableAnimation;
class LocalAnimation;
class GlobalAnimation;
class Animation;
class BindToBone;
class VirtualSystem;
class LuaComponent;
class ScriptEvent;
class Coroutine;
class ObjectEmitter;
class EmittedObjects;
struct EnumRegisterEmitterStatus;
struct EnumRegisterEmitterZone;
struct EnumRegisterEmitterSelection;
class Effector;
class EffectorLockRelative;
class EffectorTwirl;
class EffectorVortex;
class EffectorShrinkOut;
class BiomeColorInfo;
class BiomeColor;
class BiomeObjectInfo;
class BiomeObject;
class Renderable;
class ParticleEmitter;
class ParticleSystem;
class ParticleTransform;
class ParticleSpawner;
class ParticleSpawner_Sphere;
class ParticleSpawner_Cube;
class ParticleSpawner_Bone;
class ParticleAttribute_Acceleration;
class ParticleAttribute_DepthCollision;
class ParticleAttribute_InitialColor;
class ParticleAttribute_ColorOverLife;
class ParticleAttribute_InitialSize;
class ParticleAttribute_SizeOverLife;
class ParticleAttribute_ChangingSizeOverLife;
class ParticleAttribute_Vortex;
class ParticleAttribute_RandomColor;
class PivotTransform;
class Sprite;
struct EnumRegisterPivot;
struct EnumRegisterAlignmentX;
struct EnumRegisterAlignmentY;
struct EnumRegisterSpriteRenderMode;
struct EnumRegisterRectangleRenderMode;
class DebugInfo;
class Draggable;
struct ButtonGraphInfo;
class ButtonGraph;
class Form;
class Slider;
class SliderEvent;
class Panel;
class Button;
class ButtonEvent;
class Text;
class UIManager;
class Debug2D;
struct EnumRegisterButtonRenderMode;
struct EnumRegisterButtonState;
struct EnumRegisterOverState;
struct EnumRegisterTextFillMode;
struct EnumRegisterTextHorizontalAllignment;
struct EnumRegisterTextVerticalAllignment;
namespace Math
{
class Vector2D;
class Point2D;
class Vector3D;
class Point3D;
class Vector4D;
class Point4D;
class Color;
class Quaternion;
}
namespace Engine
{
class Manager;
class ArchetypeManager;
class Space;
class SpaceManager;
}
namespace Graphics
{
class GraphicsSpace;
class QuadTree;
class DebugDraw;
class GraphicsEngine;
class D2DGraphics;
class PositionalColor;
class LinearGradient;
class Rectangle;
class Ellipse;
}
namespace GenericEvent
{
class LogicUpdate;
class Pause;
class Hide;
class EndOfFrame;
}

namespace Meta
{
namespace
{
template <class T>
void Run()
{
  RunRegistration<T>();
}
}

void InitializeTypes()
{
  if (!BeginTypeInitialization())
    return;
  // The Lua system exists before the first registration: it installs the
  // script binding that every registration hands its class to.
  LuaSystem::Get();

  // One registration a line, its record's name beside it (kept as laid out).
  // clang-format off
  Run<LuaSystem>();                                       // LuaSystem
  Run<LuaScript>();                                       // LuaScript
  Run<Util::File>();                                      // File
  Run<Component>();                                       // Component
  Run<GameObject>();                                      // GameObject
  Run<LuaComponent>();                                    // LuaComponent
  Run<Event>();                                           // Event
  Run<ScriptEvent>();                                     // ScriptEvent
  Run<Engine::Manager>();                                 // Manager
  Run<Engine::ArchetypeManager>();                        // Archetype
  Run<Engine::Space>();                                   // Space
  Run<Engine::SpaceManager>();                            // SpaceManager
  Run<Math::Vector2D>();                                  // Vector2D
  Run<Math::Point2D>();                                   // Point2D
  Run<Window>();                                          // Window
  Run<FrameRateController>();                             // FrameRateController
  Run<Math::Vector3D>();                                  // Vector3D
  Run<Math::Point3D>();                                   // Point3D
  Run<Math::Color>();                                     // Color
  Run<Math::Quaternion>();                                // Quaternion
  Run<Math::Vector4D>();                                  // Vector4D
  Run<Graphics::QuadTree>();                              // QuadTree
  Run<Renderable>();                                      // Renderable
  Run<GraphicsUpdate>();                                  // GraphicsUpdate
  Run<Graphics::GraphicsSpace>();                         // GraphicsSpace
  Run<WindowResize>();                                    // WindowResize
  Run<WindowFocus>();                                     // WindowFocus
  Run<FileWatcher>();                                     // FileWatcher
  Run<ColliderCube>();                                    // ColliderCube
  Run<ColliderSphere>();                                  // ColliderSphere
  Run<ColliderAxisCube>();                                // ColliderAxisCube
  Run<ColliderArc>();                                     // ColliderArc
  Run<ColliderPlane>();                                   // ColliderPlane
  Run<Material>();                                        // Material
  Run<PhysicsBody>();                                     // PhysicsBody
  Run<PhysicsSystem>();                                   // PhysicsSystem
  Run<GameStateManager>();                                // GameStateManager
  Run<VirtualSystem>();                                   // VirtualSystem
  Run<GenericEvent::LogicUpdate>();                       // LogicUpdate
  Run<GenericEvent::Pause>();                             // Pause
  Run<GenericEvent::Hide>();                              // Hide
  Run<GenericEvent::EndOfFrame>();                        // EndOfFrame
  Run<SoundSystem>();                                     // SoundSystem
  Run<SoundSpace>();                                      // SoundSpace
  Run<EditorEvent>();                                     // EditorEvent
  Run<EditorSystem>();                                    // Editor
  Run<Biome>();                                           // Biome
  Run<RoomManager>();                                     // RoomManager
  Run<Automation>();                                      // Automation
  Run<SettingsHelper>();                                  // SettingsHelper
  Run<Settings>();                                        // Settings
  Run<PerformanceData>();                                 // PerformanceData
  Run<BoundInput>();                                      // BoundInput
  Run<Gamepad>();                                         // Gamepad
  Run<InputManager>();                                    // InputManager
  Run<ArchetypePropertyEvent>();                          // ArchetypePropertyEvent
  Run<RoomData>();                                        // RoomData
  Run<ObjectData>();                                      // ObjectData
  Run<RoomRay>();                                         // RoomRay
  Run<Room>();                                            // Room
  Run<EditorWindow>();                                    // EditorWindow
  Run<RoomEditor>();                                      // RoomEditor
  Run<ObjectEditor>();                                    // ObjectEditor
  Run<ComponentDeleteEvent>();                            // ComponentDeleteEvent
  Run<ComponentAddEvent>();                               // ComponentAddEvent
  Run<EditFloorEvent>();                                  // EditFloorEvent
  Run<FloorSizeEvent>();                                  // FloorSizeEvent
  Run<ObjectDeleteEvent>();                               // ObjectDeleteEvent
  Run<ObjectAddEvent>();                                  // ObjectAddEvent
  Run<EmittedObjects>();                                  // EmittedObjects
  Run<ObjectEmitter>();                                   // Emitter
  Run<ShaderComponent>();                                 // ShaderComponent
  Run<Transform>();                                       // Transform
  Run<BaseGraphicsComponent>();                           // BaseGraphicsComponent
  Run<GraphicsMaterial>();                                // GraphicsMaterial
  Run<Mesh>();                                            // Mesh
  Run<Camera>();                                          // Camera
  Run<DebugWindow>();                                     // DebugWindow
  Run<Graphics::DebugDraw>();                             // DebugDraw
  Run<RandomPreset>();                                    // RandomPreset
  Run<RandomWindow>();                                    // RandomWindow
  Run<EnumRegisterEditorMode>();                          // EditorMode (enumeration)
  Run<PositionEvent>();                                   // PositionEvent
  Run<PropertyEvent>();                                   // PropertyEvent
  Run<Light>();                                           // Light
  Run<EnumRegisterObjectMode>();                          // ObjectMode (enumeration)
  Run<EnumRegisterFloorMode>();                           // FloorMode (enumeration)
  Run<RotationEvent>();                                   // RotationEvent
  Run<ScaleEvent>();                                      // ScaleEvent
  Run<BiomeColorInfo>();                                  // BiomeColorInfo
  Run<BiomeColor>();                                      // BiomeColor
  Run<BiomeObjectInfo>();                                 // BiomeObjectInfo
  Run<BiomeObject>();                                     // BiomeObject
  Run<Draggable>();                                       // Draggable
  Run<PivotTransform>();                                  // PivotTransform
  Run<EnumRegisterPivot>();                               // Pivot (enumeration)
  Run<EnumRegisterAlignmentX>();                          // AlignmentX (enumeration)
  Run<EnumRegisterAlignmentY>();                          // AlignmentY (enumeration)
  Run<DebugInfo>();                                       // DebugInfo
  Run<GameState>();                                       // GameState
  Run<Hierarchy>();                                       // Hierarchy
  Run<Wall>();                                            // Wall
  Run<CustomMesh>();                                      // CustomMesh
  Run<WallMeshGenerator>();                               // WallMeshGenerator
  Run<WallMesh>();                                        // WallMesh
  Run<TestComp>();                                        // TestComp
  Run<MeshChanged>();                                     // MeshChanged
  Run<SkinnedMesh>();                                     // SkinnedMesh
  Run<PlayableAnimation>();                               // PlayableAnimation
  Run<LocalAnimation>();                                  // LocalAnimation
  Run<GlobalAnimation>();                                 // GlobalAnimation
  Run<Animation>();                                       // Animation
  Run<Graphics::GraphicsEngine>();                        // GraphicsEngine
  Run<BindToBone>();                                      // BindToBone
  Run<Billboard>();                                       // Billboard
  Run<ButtonGraphInfo>();                                 // ButtonGraphInfo
  Run<ButtonGraph>();                                     // ButtonGraph
  Run<Form>();                                            // Form
  Run<Panel>();                                           // Panel
  Run<Button>();                                          // Button
  Run<ButtonEvent>();                                     // ButtonEvent
  Run<Slider>();                                          // Slider
  Run<Graphics::PositionalColor>();                       // PositionalColor
  Run<Graphics::LinearGradient>();                        // LinearGradient
  Run<Graphics::Rectangle>();                             // Rectangle
  Run<Sprite>();                                          // Sprite
  Run<Text>();                                            // Text
  Run<UIManager>();                                       // UIManager
  Run<EnumRegisterButtonRenderMode>();                    // ButtonRenderMode (enumeration)
  Run<EnumRegisterButtonState>();                         // ButtonState (enumeration)
  Run<EnumRegisterOverState>();                           // OverState (enumeration)
  Run<CameraController>();                                // CameraController
  Run<CameraFocus>();                                     // CameraFocus
  Run<CameraInformation>();                               // CameraInformation
  Run<EnumRegisterLightType>();                           // LightType (enumeration)
  Run<ConstructMesh>();                                   // ConstructMesh
  Run<EnumRegisterRandomType>();                          // RandomType (enumeration)
  Run<EditorMesh>();                                      // EditorMesh
  Run<ParticleTransform>();                               // ParticleTransform
  Run<ParticleSpawner>();                                 // ParticleSpawner
  Run<ParticleAttribute_Acceleration>();                  // ParticleAttribute_Acceleration
  Run<ParticleAttribute_DepthCollision>();                // ParticleAttribute_DepthCollision
  Run<ParticleAttribute_InitialColor>();                  // ParticleAttribute_InitialColor
  Run<ParticleAttribute_ColorOverLife>();                 // ParticleAttribute_ColorOverLife
  Run<ParticleAttribute_InitialSize>();                   // ParticleAttribute_InitialSize
  Run<ParticleAttribute_SizeOverLife>();                  // ParticleAttribute_SizeOverLife
  Run<ParticleAttribute_ChangingSizeOverLife>();          // ParticleAttribute_ChangingSizeOverLife
  Run<ParticleAttribute_Vortex>();                        // ParticleAttribute_Vortex
  Run<ParticleAttribute_RandomColor>();                   // ParticleAttribute_RandomColor
  Run<ParticleEmitter>();                                 // ParticleEmitter
  Run<ParticleSystem>();                                  // ParticleSystem
  Run<ParticleSpawner_Sphere>();                          // ParticleSpawner_Sphere
  Run<ParticleSpawner_Cube>();                            // ParticleSpawner_Cube
  Run<ParticleSpawner_Bone>();                            // ParticleSpawner_Bone
  Run<SliderEvent>();                                     // SliderEvent
  Run<Graphics::D2DGraphics>();                           // D2DGraphics
  Run<EnumRegisterSpriteRenderMode>();                    // SpriteRenderMode (enumeration)
  Run<TexturedMesh>();                                    // TexturedMesh
  Run<Graphics::Ellipse>();                               // Ellipse
  Run<Debug2D>();                                         // Debug2D
  Run<EnumRegisterTextFillMode>();                        // TextFillMode (enumeration)
  Run<EnumRegisterTextHorizontalAllignment>();            // TextHorizontalAllignment (enumeration)
  Run<EnumRegisterTextVerticalAllignment>();              // TextVerticalAllignment (enumeration)
  Run<EnumRegisterRectangleRenderMode>();                 // RectangleRenderMode (enumeration)
  Run<Math::Point4D>();                                   // Point4D
  Run<Collision>();                                       // Collision
  Run<GhostCollision>();                                  // GhostCollision
  Run<DiffGroupCollision>();                              // DiffGroupCollision
  Run<SoundInstance>();                                   // SoundInstance
  Run<Coroutine>();                                       // Coroutine
  Run<Effector>();                                        // Effector
  Run<EffectorLockRelative>();                            // EffectorLockRelative
  Run<EffectorTwirl>();                                   // EffectorTwirl
  Run<EffectorVortex>();                                  // EffectorVortex
  Run<EnumRegisterEmitterStatus>();                       // EmitterStatus (enumeration)
  Run<EnumRegisterEmitterZone>();                         // EmitterZone (enumeration)
  Run<EnumRegisterEmitterSelection>();                    // EmitterSelection (enumeration)
  Run<EnemyTarget>();                                     // EnemyTargetClosestPlayer_
  Run<TargetEvent>();                                     // TargetFound
  Run<EnumLua>();                                      // Enum
  Run<Fuzzy::Set>();                                      // FuzzySet
  Run<Fuzzy::System>();                                   // FuzzySystem
  Run<RoomStatistic>();                                   // RoomStatistic
  Run<GameStatistics>();                                  // GameStatistics
  Run<EffectorShrinkOut>();                               // EffectorShrinkOut
  Run<GamePadDisconnect>();                               // GamePadDisconnect
  Run<EnumRegisterMouseButtonID>();                       // MouseButtonID (enumeration)
  Run<SoundParameterDesc>();                              // SoundParameterDesc (bank files)
  Run<SoundEventDesc>();                                  // SoundEventDesc (bank files)

  FinishTypeInitialization();
  // clang-format on
}
}
