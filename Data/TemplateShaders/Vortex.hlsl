// A swirl about the vertical axis through the emitter.
<<Update>>
  {
    const float strength = <<Strength>>;
    const float3 fromAxis = position - f_EmitterPos;
    velocity += float3(-fromAxis.z, 0.0, fromAxis.x) * strength * f_dt;
  }
<<>>
