// The shader reader: a shader file's description blocks ("__ShaderDesc",
// "__SamplerDesc") taken out of its text, with the rest handed on with the
// line directives that keep its line numbers.
#include "fuzz/FuzzTarget.h"

#include "graphics/ShaderDescription.h"
#include "graphics/ShaderPreprocessor.h"

EH_FUZZ_TARGET(shader)
{
  Fuzz::Setup();
  std::string out;
  ShaderDescription description;
  ShaderPreprocessor::Get().Preprocess(
    "Fuzzed.hlsl", std::string(reinterpret_cast<const char*>(data), size), out, description);
}
