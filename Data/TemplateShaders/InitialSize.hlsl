// The size of a particle in its first update.
<<Update>>
  if (born)
  {
    const float2 initialSize = <<Size>>
    size = initialSize;
  }
<<>>
