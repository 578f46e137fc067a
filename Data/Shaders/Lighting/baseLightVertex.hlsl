__ShaderDesc
{
  Type Vertex
  EntryPoint main
}

// Places a light's mesh (a sphere around a point or spot light, or the
// full-screen quad of a directional light) and the full-screen quad of the
// final scaling to the window.
#include "PlacedVertex.hlsl"
