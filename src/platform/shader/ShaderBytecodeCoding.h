#pragma once
#include "platform/shader/ShaderBytecode.h"

#include <string>

namespace Platform
{
// The compiled form of a stage as bytes, for the shader cache: everything a
// ShaderBytecode holds (stage, entry point, SPIR-V, GLSL, resource linkage,
// vertex inputs, reflection), little-endian with counted strings and lists.
std::string EncodeBytecode(const ShaderBytecode& code);
// Reads bytes made by EncodeBytecode.  False, with `code` unspecified, when
// the bytes end early, hold an out-of-range value or more than they should.
bool DecodeBytecode(const std::string& bytes, ShaderBytecode& code);
}
