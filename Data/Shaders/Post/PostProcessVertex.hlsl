__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

// The full-screen quad of every post-processing pass.
#include "PlacedVertex.hlsl"
