/*
 * Names the values that pass between shader stages and rewrites a stage's GLSL so that its input
 * placeholders carry the prefix of the stage that feeds it.
 */
#include "platform/shader/ShaderBytecode.h"

#include <cstring>

namespace Platform
{
std::string StageOutputPrefix(Gpu::ShaderStage stage)
{
  switch (stage)
  {
  case Gpu::ShaderStage::Vertex: return "ehvs_";
  case Gpu::ShaderStage::Geometry: return "ehgs_";
  case Gpu::ShaderStage::Hull: return "ehhs_";
  case Gpu::ShaderStage::Domain: return "ehds_";
  case Gpu::ShaderStage::Pixel: return "ehps_";
  case Gpu::ShaderStage::Compute: return "ehcs_";
  }
  return "ehxs_";
}

std::string GlslWithProducer(const std::string& glsl, Gpu::ShaderStage producer)
{
  const std::string prefix = StageOutputPrefix(producer);
  const size_t placeholder = std::strlen(kStageInputPrefix);
  std::string result;
  result.reserve(glsl.size());
  size_t from = 0;
  for (size_t at = glsl.find(kStageInputPrefix); at != std::string::npos;
       at = glsl.find(kStageInputPrefix, from))
  {
    result.append(glsl, from, at - from);
    result += prefix;
    // The search goes on behind the placeholder in the source text, not in the result, so inserted
    // prefixes are not scanned again.
    from = at + placeholder;
  }
  result.append(glsl, from, std::string::npos);
  return result;
}
}
