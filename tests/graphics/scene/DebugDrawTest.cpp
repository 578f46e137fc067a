// Debug drawing: channels created switched off, what each primitive queues
// while its channel is on, and the end of the frame.
#include "graphics/DebugDraw.h"
#include "physics/ColliderDebugDraw.h"

#include <gtest/gtest.h>

using Graphics::DebugDraw;

namespace
{
const DebugDraw::Channel& ChannelOf(const std::string& name)
{
  return DebugDraw::Get().GetChannels().at(name);
}
}

TEST(DebugDraw, AnUnknownChannelStartsSwitchedOffAndQueuesNothing)
{
  DebugDraw::AddLine(Math::Point3D(), Math::Point3D(1.0f, 0.0f, 0.0f), "Unknown1", Math::Color(),
                     Math::Color());
  EXPECT_FALSE(DebugDraw::Get().IsChannelOn("Unknown1"));
  EXPECT_TRUE(ChannelOf("Unknown1").Lines.empty());
  // Toggling an unknown name neither creates it nor fails.
  DebugDraw::ToggleDebug("NeverSeen");
  EXPECT_EQ(DebugDraw::Get().GetChannels().count("NeverSeen"), 0u);
  // Switched on later, the channel keeps what comes next.
  DebugDraw::DebugMode(true, "Unknown1");
  DebugDraw::AddLine(Math::Point3D(), Math::Point3D(1.0f, 0.0f, 0.0f), "Unknown1", Math::Color(),
                     Math::Color());
  EXPECT_EQ(ChannelOf("Unknown1").Lines.size(), 2u);
  DebugDraw::ToggleDebug("Unknown1");
  EXPECT_FALSE(DebugDraw::Get().IsChannelOn("Unknown1"));
  DebugDraw::Get().ClearAll();
}

TEST(DebugDraw, EachPrimitiveQueuesItsVerticesOrWireframe)
{
  DebugDraw::DebugMode(true, "Prims");
  const Math::Color red(1.0f, 0.0f, 0.0f, 1.0f);
  const Math::Color blue(0.0f, 0.0f, 1.0f, 1.0f);
  DebugDraw::AddPoint(Math::Point3D(1.0f, 2.0f, 3.0f), "Prims", red);
  const DebugDraw::Channel& channel = ChannelOf("Prims");
  ASSERT_EQ(channel.Lines.size(), 6u);
  // The cross: x arm, then y, then z, each 0.2 long around the point.
  EXPECT_FLOAT_EQ(channel.Lines[0].Position[0], 0.9f);
  EXPECT_FLOAT_EQ(channel.Lines[1].Position[0], 1.1f);
  EXPECT_FLOAT_EQ(channel.Lines[2].Position[1], 1.9f);
  EXPECT_FLOAT_EQ(channel.Lines[5].Position[2], 3.1f);
  EXPECT_FLOAT_EQ(channel.Lines[5].Color[0], 1.0f);

  DebugDraw::AddThickLine(Math::Point3D(), Math::Point3D(0.0f, 1.0f, 0.0f), 3.0f, "Prims", red,
                          blue);
  ASSERT_EQ(channel.ThickLines.size(), 2u);
  EXPECT_FLOAT_EQ(channel.ThickLines[1].Thickness, 3.0f);
  EXPECT_FLOAT_EQ(channel.ThickLines[1].Color[2], 1.0f);
  EXPECT_FLOAT_EQ(channel.ThickLines[1].Position[1], 1.0f);

  // The sphere's size is its diameter: the radius-0.5 model scaled by 2.
  DebugDraw::RenderWireframeSphere(Math::Point3D(4.0f, 0.0f, 0.0f), 2.0f, "Prims", blue);
  DebugDraw::RenderWireframeCube(Math::Point3D(0.0f, 5.0f, 0.0f), Math::Vector3D(1.0f, 2.0f, 3.0f),
                                 "Prims", Math::Quaternion(), red);
  ASSERT_EQ(channel.Wireframes.size(), 2u);
  EXPECT_FLOAT_EQ(channel.Wireframes[0].World.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(channel.Wireframes[0].World.m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(channel.Wireframes[1].World.m[2][2], 3.0f);
  EXPECT_FLOAT_EQ(channel.Wireframes[1].World.m[3][1], 5.0f);

  // Switched off in the same frame: what was queued stays until the frame ends.
  DebugDraw::DebugMode(false, "Prims");
  EXPECT_EQ(channel.Lines.size(), 6u);
  DebugDraw::Get().ClearAll();
  EXPECT_TRUE(channel.Lines.empty());
  EXPECT_TRUE(channel.ThickLines.empty());
  EXPECT_TRUE(channel.Wireframes.empty());
}

TEST(DebugDraw, CollidersDrawThroughTheCollisionChannel)
{
  Physics::DebugDrawTarget* target = Physics::GetDebugDrawTarget();
  ASSERT_NE(target, nullptr);
  target->RenderWireframeSphere(Math::Point3D(), 1.0f, Physics::kCollisionChannel, Math::Color());
  EXPECT_TRUE(ChannelOf("Collision").Wireframes.empty());
  DebugDraw::DebugMode(true, "Collision");
  target->RenderWireframeSphere(Math::Point3D(), 1.0f, Physics::kCollisionChannel, Math::Color());
  target->AddLine(Math::Point3D(), Math::Point3D(1.0f, 1.0f, 1.0f), Physics::kCollisionChannel,
                  Math::Color(), Math::Color());
  EXPECT_EQ(ChannelOf("Collision").Wireframes.size(), 1u);
  EXPECT_EQ(ChannelOf("Collision").Lines.size(), 2u);
  DebugDraw::DebugMode(false, "Collision");
  DebugDraw::Get().ClearAll();
}
