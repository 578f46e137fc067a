// The colour blended from the begin colour at birth to the end colour at death.
<<Update>>
  {
    const float4 beginColour = <<BeginColor>>
    const float4 endColour = <<EndColor>>
    colour = lerp(beginColour, endColour, age);
  }
<<>>
