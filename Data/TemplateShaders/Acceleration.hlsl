// A constant acceleration.  Template of the particle update shader: the
// block between the Update tag and the end marker goes where the master
// template has its Update tag.
<<Update>>
  {
    const float3 acceleration = <<Acceleration>>
    velocity += acceleration * f_dt;
  }
<<>>
