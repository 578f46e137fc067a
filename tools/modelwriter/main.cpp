// modelwriter: writes the engine's mesh ("vbm") and animation ("vba") files
// from a text description or an OBJ mesh.
//
//   modelwriter [--version=N] <input.txt|input.obj> <output.vbm|output.vba>
//
// The output's extension chooses the kind of file.  The output is written to
// a temporary file and renamed into place, so a failure never leaves a
// partial file behind.  Errors name the input file and line.
#include "ModelDescription.h"

#include "graphics/AnimationSet.h"
#include "graphics/MeshFileReader.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& ending)
{
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

int Usage()
{
  std::cerr << "usage: modelwriter [--version=N] <input.txt|input.obj> <output.vbm|output.vba>\n";
  return 2;
}

// Every track of a skinned mesh must address one of its bones.
bool CheckMeshTracks(const Graphics::ModelFileWriter::MeshDescription& mesh, std::string& error)
{
  for (const auto& clip : mesh.clips)
    for (const auto& track : clip.tracks)
    {
      if (!track.boneName.empty())
      {
        bool found = false;
        for (const auto& bone : mesh.bones)
          found = found || bone.name == track.boneName;
        if (!found)
        {
          error = "clip \"" + clip.name + "\": no bone named \"" + track.boneName + "\"";
          return false;
        }
      }
    }
  return true;
}
}

int main(int argc, char** argv)
{
  std::string input, output;
  int version = -1;
  for (int i = 1; i < argc; ++i)
  {
    const std::string argument = argv[i];
    if (argument.rfind("--version=", 0) == 0)
      version = std::atoi(argument.c_str() + 10);
    else if (input.empty())
      input = argument;
    else if (output.empty())
      output = argument;
    else
      return Usage();
  }
  if (input.empty() || output.empty() || version > 255)
    return Usage();

  std::ifstream file(input, std::ios::binary);
  if (!file)
  {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::ostringstream text;
  text << file.rdbuf();

  ModelTool::Description description;
  std::string error;
  const bool obj = EndsWith(Lower(input), ".obj");
  if (!(obj ? ModelTool::ParseObj(text.str(), input, description, error)
            : ModelTool::ParseText(text.str(), input, description, error)))
  {
    std::cerr << error << "\n";
    return 1;
  }
  if (version >= 0)
    description.mesh.version = static_cast<uint8_t>(version);

  std::vector<uint8_t> bytes;
  const std::string kind = Lower(output);
  if (EndsWith(kind, ".vba"))
  {
    Graphics::ModelFileWriter::AnimationDescription animation;
    if (!ModelTool::ToAnimation(description, animation, error))
    {
      std::cerr << input << ": " << error << "\n";
      return 1;
    }
    bytes = Graphics::ModelFileWriter::AnimationBytes(animation);
    GlobalAnimationSet check;
    if (!GlobalAnimationSet::Read(bytes.data(), bytes.size(), check, error))
    {
      std::cerr << input << ": the animation written would not read back: " << error << "\n";
      return 1;
    }
  }
  else if (EndsWith(kind, ".vbm"))
  {
    if (description.mesh.kind == Graphics::MeshFileReader::kSkinned &&
        !CheckMeshTracks(description.mesh, error))
    {
      std::cerr << input << ": " << error << "\n";
      return 1;
    }
    bytes = Graphics::ModelFileWriter::MeshBytes(description.mesh);
    // The file must be one the engine loads.
    Graphics::MeshFileContents check;
    if (!Graphics::MeshFileReader::Read(bytes.data(), bytes.size(), output, check, error))
    {
      std::cerr << input << ": the mesh written would not load: " << error << "\n";
      return 1;
    }
  }
  else
  {
    std::cerr << output << ": the output must end in .vbm or .vba\n";
    return 1;
  }

  if (!Graphics::ModelFileWriter::SaveFile(output, bytes, error))
  {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
