// Variable tables and the global shader variables: byte images, versions,
// the per-frame products, the random sequence and size mismatches.
#include "ProgramTestSupport.h"

#include "math/Color.h"
#include "math/Matrix4x4.h"

#include <cstring>
#include <random>
#include <set>

namespace
{
using namespace ProgramTest;
using Graphics::GlobalShaderVariables;
using Graphics::GlobalVariable;
using Graphics::VariableTable;

// Checking all of these names, not just those that change, shows that an update leaves the other
// versions alone.
const char* const kStandardNames[] = {"m_ViewPerspective",
                                      "m_OriginViewPerspective",
                                      "m_InverseViewPerspective",
                                      "m_Perspective",
                                      "m_View",
                                      "f4_GlobaAmbient",
                                      "f3_CameraPos",
                                      "f3_CameraView",
                                      "f_Time",
                                      "f_Rand",
                                      "ui2_ScreenSize"};

// Reads the byte image of an entry as floats, four bytes each, so a 64-byte matrix gives 16
// values. The copy avoids reading the bytes through a float pointer. It suits only entries that
// hold floats.
std::vector<float> Floats(const GlobalVariable& entry)
{
  std::vector<float> values(entry.Size / 4);
  std::memcpy(values.data(), entry.Data.data(), values.size() * 4);
  return values;
}

// Gives the expected byte image of a matrix. The outer loop runs over the columns, so the element
// at row r and column c lands at index 4 * c + r.
std::vector<float> Transposed(const Math::Matrix4x4& matrix)
{
  std::vector<float> values;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      values.push_back(matrix.m[row][column]);
  return values;
}

TEST(GlobalShaderVariables, RegistrationGivesVersionOneAndEachUpdateRaisesOnlyTheFrameValues)
{
  GlobalShaderVariables globals;
  globals.RegisterVariables();
  struct Expected
  {
    const char* Name;
    uint32_t Size;
  } sizes[] = {{"m_ViewPerspective", 64},
               {"m_Perspective", 64},
               {"f4_GlobaAmbient", 16},
               {"f3_CameraPos", 12},
               {"f3_CameraView", 12},
               {"f_Time", 4},
               {"f_Rand", 4},
               {"ui2_ScreenSize", 8}};
  for (const Expected& e : sizes)
    EXPECT_EQ(globals.FindVariable(e.Name)->Size, e.Size) << e.Name;
  EXPECT_EQ(Floats(*globals.FindVariable("f4_GlobaAmbient")),
            (std::vector<float>{0.1f, 0.1f, 0.1f, 0.0f}));

  const std::set<std::string> raised = {"f_Time", "f_Rand", "m_ViewPerspective",
                                        "m_InverseViewPerspective", "m_OriginViewPerspective"};
  // The versions are checked before each update, so frame is also the number of updates done so
  // far. A raised variable goes 1, 2, 3, while the others stay at the 1 that registration gave
  // them.
  for (int frame = 0; frame < 3; ++frame)
  {
    for (const char* name : kStandardNames)
      EXPECT_EQ(globals.FindVariable(name)->Version, raised.count(name) ? uint32_t(frame + 1) : 1u)
        << name << " after " << frame << " updates";
    globals.Update(0.5f);
  }

  // With identity view and perspective every product is the identity.
  GlobalShaderVariables fresh;
  fresh.RegisterVariables();
  fresh.Update(0.125f);
  const std::vector<float> identity = Transposed(Math::Matrix4x4());
  for (const char* name :
       {"m_ViewPerspective", "m_InverseViewPerspective", "m_OriginViewPerspective"})
    EXPECT_EQ(Floats(*fresh.FindVariable(name)), identity) << name;
  // 0.125 is exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(Floats(*fresh.FindVariable("f_Time")), std::vector<float>{0.125f});
}

TEST(GlobalShaderVariables, RandomValuesFollowTheStandardGeneratorSeededWith5489)
{
  GlobalShaderVariables globals;
  globals.RegisterVariables();
  // Runs in step with the generator inside the globals. The values agree only if each update draws
  // exactly one number and registration draws none; one extra draw would shift all that follow.
  std::mt19937 reference(5489u);
  for (int frame = 0; frame < 5; ++frame)
  {
    globals.Update(0.0f);
    // The factor is about 1 / 2^32. The integer is rounded to single precision before the
    // multiplication, and the same steps are repeated here because the results are compared
    // exactly.
    const float expected = static_cast<float>(static_cast<double>(reference())) * 2.3283064e-10f;
    EXPECT_EQ(Floats(*globals.FindVariable("f_Rand")), std::vector<float>{expected})
      << "frame " << frame;
    EXPECT_GE(expected, 0.0f);
    EXPECT_LE(expected, 1.0f);
  }
  // The first output of mt19937(5489) is 3499211612.
  EXPECT_EQ(GlobalShaderVariables::ScaleRandom(3499211612u),
            static_cast<float>(3499211612.0) * 2.3283064e-10f);
  // 4294967295 has no exact float and rounds to 4294967296, which the factor takes to 1. The range
  // is therefore closed at both ends, and code that uses the value must expect 1 itself.
  EXPECT_EQ(GlobalShaderVariables::ScaleRandom(0xFFFFFFFFu), 1.0f)
    << "single precision rounds up to 1";
}

TEST(GlobalShaderVariables, ACameraAt123GivesAnOriginMatrixWithoutItsTranslation)
{
  GlobalShaderVariables globals;
  globals.RegisterVariables();
  const Math::Matrix4x4 perspective =
    Math::MatrixPerspectiveFov(0.785398f, 16.0f / 9.0f, 0.1f, 1000.0f);
  globals.SetPerspective(perspective);
  // A camera at (1, 2, 3) looking down the default axis: its view matrix is
  // the inverse translation.
  const Math::Matrix4x4 view = Math::MatrixTranslation(Math::Point3D(-1.0f, -2.0f, -3.0f));
  globals.SetCamera(view, Math::Point3D(1.0f, 2.0f, 3.0f), Math::Vector3D(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(Floats(*globals.FindVariable("f3_CameraPos")), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(Floats(*globals.FindVariable("f3_CameraView")),
            (std::vector<float>{0.0f, 0.0f, -1.0f}));
  // One version from registration and one from SetCamera.
  EXPECT_EQ(globals.FindVariable("m_View")->Version, 2u);
  // The products below are read after an update, which brings them in line with the new view and
  // perspective.
  globals.Update(0.016f);

  // The view is a pure translation, so without it nothing but the identity is left and the product
  // is the perspective itself.
  EXPECT_EQ(Floats(*globals.FindVariable("m_OriginViewPerspective")), Transposed(perspective));
  // View comes first, then perspective; matrix multiplication depends on the order, so swapping
  // them would give another result.
  const Math::Matrix4x4 expected = Math::MatrixMultiply(view, perspective);
  EXPECT_EQ(Floats(*globals.FindVariable("m_ViewPerspective")), Transposed(expected));
  EXPECT_NE(Transposed(expected), Transposed(perspective)) << "the product carries the translation";
  const Math::Matrix4x4 product =
    Math::MatrixMultiply(globals.GetViewPerspective(), globals.GetInverseViewPerspective());
  // Inverting a matrix rounds, so the product is compared with the identity within 1e-4 and not
  // exactly.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      EXPECT_NEAR(product.m[row][column], row == column ? 1.0f : 0.0f, 1e-4f);
}

TEST(VariableTable, MatricesAreTransposedAndEveryWriteRaisesTheVersion)
{
  VariableTable table;
  Math::Matrix4x4 matrix;
  // A single element off the diagonal tells the two layouts apart: unchanged it would be at index
  // 1, transposed it is at index 4 * 1 + 0 = 4.
  matrix.m[0][1] = 5.0f;
  table.SetVariable("m_Probe", matrix);
  const GlobalVariable* entry = table.FindVariable("m_Probe");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Size, 64u);
  EXPECT_EQ(entry->Version, 1u);
  EXPECT_EQ(Floats(*entry)[4], 5.0f) << "row 0, column 1 becomes the fifth float";
  EXPECT_EQ(Floats(*entry)[1], 0.0f);
  // The pointer found before this write is read again after it, so the write must update the entry
  // in place.
  table.SetVariable("m_Probe", matrix);
  EXPECT_EQ(entry->Version, 2u) << "also when no byte changed";

  table.SetVariable("ui2_Size", Graphics::UInt2{800, 600});
  // These bytes hold integers, so they are copied into integers and not read through Floats.
  uint32_t size[2];
  std::memcpy(size, table.FindVariable("ui2_Size")->Data.data(), 8);
  EXPECT_EQ(size[0], 800u);
  EXPECT_EQ(size[1], 600u);
  EXPECT_EQ(table.FindVariable("absent"), nullptr);
}

TEST(VariableTable, AWriteOfAnotherSizeIsReportedAndCopiesTheSmallerSize)
{
  GlobalShaderVariables globals;
  globals.RegisterVariables();
  // Starts after registration, so the captured text covers just the two mismatched writes.
  OutputCapture capture;
  // Twelve bytes meet an entry of four: only 7.0 is stored and the entry keeps its size. The write
  // still counts, which takes the version from 1 to 2.
  globals.SetVariable("f_Time", Math::Vector3D(7.0f, 8.0f, 9.0f));
  // A smaller value into a larger entry: only the value's bytes are read.
  globals.SetVariable("m_View", 3.0f);
  const std::string reports = capture.Take();

  EXPECT_EQ(Floats(*globals.FindVariable("f_Time")), std::vector<float>{7.0f});
  EXPECT_EQ(globals.FindVariable("f_Time")->Version, 2u);
  const std::vector<float> view = Floats(*globals.FindVariable("m_View"));
  EXPECT_EQ(view[0], 3.0f);
  std::vector<float> identity = Transposed(Math::Matrix4x4());
  // The four bytes of the float replace the first element only, so the expected image is the
  // identity with 3 at index 0.
  identity[0] = 3.0f;
  EXPECT_EQ(view, identity) << "the rest of the matrix stays";
  const std::string message = "[FATAL] Loading variable with different data type then before.";
  const size_t first = reports.find(message);
  ASSERT_NE(first, std::string::npos) << reports;
  // Searching again from just past the first match requires a second message, one for each of the
  // two writes.
  EXPECT_NE(reports.find(message, first + 1), std::string::npos)
    << "each writing routine reports" << reports;
  // The match stops before the line number, so moving the reporting code does not break it.
  EXPECT_NE(reports.find("\nFunction: Graphics::{anonymous}::WriteByName\nVariableTable\nLine: "),
            std::string::npos)
    << reports;
}

TEST(VariableTable, AViewPublishedOnceStaysAtVersionZeroAndEveryLaterPublicationCounts)
{
  VariableTable table;
  // A null view is enough to create the entry, so no graphics device is needed here.
  table.SetResource("sb_lights", nullptr);
  ASSERT_NE(table.FindResource("sb_lights"), nullptr);
  // Resources count from 0, unlike variables, whose first write gives version 1.
  EXPECT_EQ(table.FindResource("sb_lights")->Version, 0u);
  // The same null view again: publications are counted without comparing the views.
  table.SetResource("sb_lights", nullptr);
  EXPECT_EQ(table.FindResource("sb_lights")->Version, 1u);
  table.SetResource("sb_lights", nullptr);
  EXPECT_EQ(table.FindResource("sb_lights")->Version, 2u);
  EXPECT_EQ(table.FindResource("t3D_LightList"), nullptr);
}
}
