// The size blended from the begin size at birth to the end size at death.
<<Update>>
  {
    const float2 beginSize = <<BeginSize>>
    const float2 endSize = <<EndSize>>
    size = lerp(beginSize, endSize, age);
  }
<<>>
