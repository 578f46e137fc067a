/*
 * Builds the reflection records the serializer tests depend on and supplies their log capture,
 * text count and scratch file helpers. RegisterTestTypes must run before a test type is
 * serialized; it initialises each record in place, then attaches parents and members, with Walker
 * filled before Runner links to it. ReportCapture changes state of the whole process, an
 * environment variable and the standard output capture, so two of them must not overlap.
 */
#include "SerializerTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace SerializerTest
{
namespace
{
template <class T>
Meta::Data& Fill(const std::string& name)
{
  Meta::Data& record = Meta::TypeOf<T>();
  record.Init(name, static_cast<std::uint32_t>(sizeof(T)), Meta::DerivedClassInfo<T>::Instance(),
              false, false);
  return record;
}

// C and T are deduced from the member pointer: &Mover::m_Speed gives Mover and float.
template <class C, class T>
void AddMember(Meta::Data& record, const std::string& name, T C::*field)
{
  record.AddMember(Meta::MemberD_class<C, T>::Create(name, field)).SetSerialize();
}
}

void RegisterTestTypes()
{
  // The records are shared, so a second pass would add every member to them again.
  static bool registered = false;
  if (registered)
    return;
  registered = true;

  Meta::Data& mode = Meta::TypeOf<Mode>();
  mode.Init("MoverMode", sizeof(Mode), Meta::DerivedClassInfo<Mode>::Instance(), true, true);
  Meta::EnumMeta::AddEnum("MoverMode");
  Meta::EnumMeta::AddValue("MoverMode", "MoverMode::Walk", 0);
  Meta::EnumMeta::AddValue("MoverMode", "MoverMode::Run", 1);
  Meta::EnumMeta::AddValue("MoverMode", "MoverMode::Fly", 2);

  Meta::Data& surface = Fill<Surface>("Surface");
  AddMember(surface, "m_Friction", &Surface::m_Friction);

  Meta::Data& mover = Fill<Mover>("Mover");
  mover.AddParent(&Meta::TypeOf<Component>());
  AddMember(mover, "m_Speed", &Mover::m_Speed);
  AddMember(mover, "m_Count", &Mover::m_Count);
  AddMember(mover, "m_Id", &Mover::m_Id);
  AddMember(mover, "m_Active", &Mover::m_Active);
  AddMember(mover, "m_Name", &Mover::m_Name);
  AddMember(mover, "m_Mode", &Mover::m_Mode);
  AddMember(mover, "m_Direction", &Mover::m_Direction);
  AddMember(mover, "m_Tint", &Mover::m_Tint);
  AddMember(mover, "m_Turn", &Mover::m_Turn);
  AddMember(mover, "m_Surface", &Mover::m_Surface);
  AddMember(mover, "m_Ids", &Mover::m_Ids);
  AddMember(mover, "m_Tags", &Mover::m_Tags);
  AddMember(mover, "m_Layers", &Mover::m_Layers);
  Component::RegisterComponentType<Mover>("Mover", &mover);

  Meta::Data& walker = Fill<Walker>("Walker");
  walker.AddParent(&Meta::TypeOf<Component>());
  AddMember(walker, "m_Stride", &Walker::m_Stride);

  Meta::Data& runner = Fill<Runner>("Runner");
  runner.AddParent(&walker);
  runner
    .AddProperty(
      Meta::Property_class<Runner, int, int>::Create("Level", &Runner::GetLevel, &Runner::SetLevel))
    .SetSerialize();

  // No AddParent here: the missing link to Component is what the report test needs.
  Meta::Data& stray = Fill<Stray>("Stray");
  AddMember(stray, "m_Weight", &Stray::m_Weight);
}

ReportCapture::ReportCapture()
{
  if (const char* previous = std::getenv("EMBERHOLLOW_REPORT_ANSWER"))
  {
    // Copied into a string because the setenv below may invalidate the pointer from getenv.
    m_Previous = previous;
    m_HadPrevious = true;
  }
  setenv("EMBERHOLLOW_REPORT_ANSWER", "retry", 1);
  GameLog::Get().Open("");
  testing::internal::CaptureStdout();
}

ReportCapture::~ReportCapture()
{
  // An untaken capture is ended here, since googletest allows just one at a time.
  if (!m_Taken)
    testing::internal::GetCapturedStdout();
  if (m_HadPrevious)
    setenv("EMBERHOLLOW_REPORT_ANSWER", m_Previous.c_str(), 1);
  else
    unsetenv("EMBERHOLLOW_REPORT_ANSWER");
}

// Ends the capture, so call it at most once; the retry answer stays in force until destruction.
std::string ReportCapture::Take()
{
  m_Taken = true;
  return testing::internal::GetCapturedStdout();
}

// Overlapping matches count, as the search resumes one character on: "aa" occurs twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part)
{
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string TempPath(const std::string& name)
{
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
  // The process id keeps test programs running in parallel apart.
  return path + "/eh-serializer-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, just like an empty file.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
}
