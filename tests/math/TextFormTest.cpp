/*
 * Checks how the math types turn into text and back: a named form for logs and the console, and a
 * braced form that is written to a stream and parsed again. Values go through string streams, so a
 * test can compare the exact text or feed it straight to the reader. Colours pass through floored
 * 0-255 steps and rotations through Euler degrees, so a round trip there need not return the
 * original components.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "math/MathText.h"

using namespace Math;
using MathTest::Near;

namespace
{
template <typename T>
std::string Written(const T& value)
{
  // A fresh stream for each call keeps the default formatting of six significant digits and lets
  // no earlier text leak in.
  std::ostringstream text;
  Write(text, value);
  return text.str();
}
}

TEST(MathPrint, PrintTexts)
{
  struct Case
  {
    std::string actual, expected;
  };
  // The default stream format decides these texts: a third is cut to 0.333333 and ten million
  // turns into 1e+07. The newline belongs to the printed text.
  const Case cases[] = {
    {Vector2D(1, 2.5f).Print(), "Vector2D(1, 2.5)\n"},
    {Point2D(1.5f, 2).Print(), "Point2D(1.5, 2)\n"},
    {Vector3D(1, -2, 0.125f).Print(), "Vector3D(1, -2, 0.125)\n"},
    {Point3D(0, 0, 1e7f).Print(), "Point3D(0, 0, 1e+07)\n"},
    {Vector4D(1.0f / 3.0f, 2, 3, 4).Print(), "Vector4D(0.333333, 2, 3, 4)\n"},
    {Point4D().Print(), "Point4D(0, 0, 0, 1)\n"},
    {Quaternion(1, 2, 3, 4).Print(), "Quaternion(1i, 2j, 3k, 4)\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.actual, c.expected);

  std::ostringstream stream;
  stream << Vector3D(1, 2, 3);
  EXPECT_EQ(stream.str(), "Vector3D(1, 2, 3)\n");
}

TEST(MathPrint, ConsolePrintsWriteFixedFormats)
{
  // Each capture has to be ended by fetching its text before the next one starts. Neither print
  // adds a newline, so the two texts run together.
  testing::internal::CaptureStdout();
  Point3D(1, 2.5f, -3).PrintToStdout();
  Color(1.0f, 0.5f, 0.0f, 1.0f).PrintToStdout();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Point3D(1.000000,2.500000,-3.000000)Color(1.000000,0.500000,0.000000,1.000000)");

  testing::internal::CaptureStdout();
  const Point3D p;
  p.MakeEqual(Point3D(1, 2, 3));
  const std::string text = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The words after the prefix are left open.
  EXPECT_EQ(text.rfind("WAT ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(MathTextForm, WritesBracedComponents)
{
  EXPECT_EQ(Written(Vector2D(1, 2)), "{ 1 2 }");
  EXPECT_EQ(Written(Vector3D(1, 2.5f, -3)), "{ 1 2.5 -3 }");
  EXPECT_EQ(Written(Vector4D(1, 2, 3, 4)), "{ 1 2 3 4 }");
  EXPECT_EQ(Written(Point2D(0.5f, 0)), "{ 0.5 0 }");
  EXPECT_EQ(Written(Point3D(1, 2, 3)), "{ 1 2 3 }");
  EXPECT_EQ(Written(Point4D()), "{ 0 0 0 1 }");
  // Scaling by 255 floors instead of rounding: 0.5 gives 127.5 and is written as 127, and 0.999
  // gives 254.745 and is written as 254.
  EXPECT_EQ(Written(Color(1.0f, 0.5f, 0.0f, 1.0f)), "{ 255 127 0 255 }");
  EXPECT_EQ(Written(Color(0.999f, 0.0f, 0.2f, 0.0f)), "{ 254 0 51 0 }");
}

TEST(MathTextForm, ReadsBackWhatWasWritten)
{
  // Three values share one stream, so each read must stop right behind its closing brace. The last
  // two touch without a space between them.
  std::istringstream text("{ 1 2.5 -3 }\n  { 4 5 }{6 7 8 9}");
  Vector3D v;
  Point2D p;
  Point4D q;
  ASSERT_TRUE(Read(text, v));
  ASSERT_TRUE(Read(text, p));
  ASSERT_TRUE(Read(text, q));
  EXPECT_TRUE(Near(v, Vector3D(1, 2.5f, -3), 0.0f));
  EXPECT_TRUE(Near(p, Point2D(4, 5), 0.0f));
  EXPECT_TRUE(Near(q, Point4D(6, 7, 8, 9), 0.0f));

  for (const Vector4D& value : {Vector4D(0.1f, -2e-5f, 12345.6f, 0), Vector4D(1, 1, 1, 1)})
  {
    std::stringstream stream;
    Write(stream, value);
    Vector4D back;
    ASSERT_TRUE(Read(stream, back));
    // The stream writes six significant digits.
    EXPECT_TRUE(Near(back, value, 0.1f));
  }
}

TEST(MathTextForm, ColourReadFloorsScalesAndClamps)
{
  // 127.9 is floored to 127 before the division, giving 127 / 255 = 0.498039, and 300 is clamped
  // to 1.
  std::istringstream text("{ 255 127.9 0 300 }");
  Color c;
  ASSERT_TRUE(ReadColor(text, c));
  EXPECT_TRUE(Near(c, Color(1.0f, 0.498039f, 0.0f, 1.0f)));

  std::istringstream negative("{ -3 0.5 254.99 255 }");
  ASSERT_TRUE(Read(negative, c));
  EXPECT_TRUE(Near(c, Color(0.0f, 0.0f, 0.996078f, 1.0f)));

  // Written and read again, a colour keeps its floored 0-255 steps.
  std::stringstream roundTrip;
  WriteColor(roundTrip, Color(1.0f, 0.5f, 0.0f, 1.0f));
  ASSERT_TRUE(Read(roundTrip, c));
  EXPECT_TRUE(Near(c, Color(1.0f, 127 * 0.003921569f, 0.0f, 1.0f)));
}

TEST(MathTextForm, CommentsBeforeTheValueAreSkipped)
{
  // The brace inside the comment must not be taken for the start of the value; the line end closes
  // the comment.
  std::istringstream text("// a { inside a comment\n{ 1 2 3 }");
  Vector3D v;
  ASSERT_TRUE(Read(text, v));
  EXPECT_TRUE(Near(v, Vector3D(1, 2, 3), 0.0f));
}

TEST(MathTextForm, FailedReadsLeaveTheValueAlone)
{
  // The fourth input holds all three numbers and lacks just the closing brace, so a vector may be
  // stored only once the brace has been read.
  const char* inputs[] = {"", "{ 1 2", "{ 1 x 3 }", "{ 1 2 3", "// only a comment { 1 2 3 }"};
  for (const char* input : inputs)
  {
    std::istringstream text(input);
    Vector3D v(7, 8, 9);
    EXPECT_FALSE(Read(text, v)) << input;
    EXPECT_TRUE(Near(v, Vector3D(7, 8, 9), 0.0f)) << input;

    std::istringstream colourText(input);
    Color c(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FALSE(ReadColor(colourText, c)) << input;
    EXPECT_TRUE(Near(c, Color(0.25f, 0.5f, 0.75f, 1.0f), 0.0f)) << input;
  }
}

TEST(MathTextForm, QuaternionsTravelAsEulerDegrees)
{
  const Quaternion q = Quaternion::CreateFromEuler(10, 20, 30);
  std::stringstream stream;
  WriteQuaternion(stream, q);
  EXPECT_EQ(stream.str(), "{ 10 20 30 }");

  // Starting from a different rotation makes a read that stores nothing show up.
  Quaternion back(0.5f, 0.5f, 0.5f, 0.5f);
  ASSERT_TRUE(ReadQuaternion(stream, back));
  EXPECT_TRUE(Near(back, q, 1e-5f));

  // A non-normalised quaternion is written as its rotation and read back normalised;
  // the written value itself is not changed.
  const Quaternion scaled(0, 0, 0, -3);
  // A w of -3 is the identity turn with its sign flipped and its length tripled. The sign may
  // differ after reading, so the result is judged by rotating a vector and not by its components.
  std::stringstream identity;
  Write(identity, scaled);
  EXPECT_TRUE(Near(scaled, Quaternion(0, 0, 0, -3), 0.0f));
  ASSERT_TRUE(Read(identity, back));
  EXPECT_TRUE(Near(back.RotateVector(Vector3D(1, 2, 3)), Vector3D(1, 2, 3), 1e-5f));
  EXPECT_NEAR(back.Length(), 1.0f, 1e-6f);
}
