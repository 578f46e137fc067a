// One particle as the engine uploads it and keeps it in the particle-state
// buffers: fifteen floats, 60 bytes (float3 members would be padded to 16
// bytes in a GPU buffer, so every field is a scalar).  Included by the
// particle shaders and by the generated update shader.
struct Particle
{
  float px, py, pz;
  float vx, vy, vz;
  float sx, sy;
  float r, g, b, a;
  float life;
  float startLife;
  float rotation;
};
