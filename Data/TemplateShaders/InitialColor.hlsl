// The colour of a particle in its first update.
<<Update>>
  if (born)
  {
    const float4 initialColour = <<Color>>
    colour = initialColour;
  }
<<>>
