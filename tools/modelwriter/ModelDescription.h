#pragma once
#include "graphics/ModelFileWriter.h"

#include <string>

namespace ModelTool
{
// A model or an animation set read from a description: the mesh part
// (vertices, triangles, skeleton) and the clips (whose tracks name their bone
// by index and, where the description names it, by name).
struct Description
{
  Graphics::ModelFileWriter::MeshDescription mesh;
  bool versionGiven = false;
};

// Reads the text description (see README.md beside this file).  On failure
// `error` is "<file>:<line>: <what is wrong>".
bool ParseText(const std::string& text, const std::string& fileName, Description& description,
               std::string& error);

// Reads a Wavefront OBJ mesh: "v", "vt", "vn" and "f" (polygons become
// triangle fans, negative indices count back); other statements are ignored.
// Missing normals are averaged from the faces, tangents follow the texture
// coordinates, and v is flipped (OBJ's v runs upwards).
bool ParseObj(const std::string& text, const std::string& fileName, Description& description,
              std::string& error);

// The animation file of the description's clips; every track must name its
// bone.  False with `error` when one does not.
bool ToAnimation(const Description& description,
                 Graphics::ModelFileWriter::AnimationDescription& animation, std::string& error);
}
