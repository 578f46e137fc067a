// A size over life whose begin and end sizes move from their start to their
// final values during the emitter's first totalTime seconds.
<<Update>>
  {
    const float2 startBegin = <<StartBeginSize>>
    const float2 startEnd = <<StartEndSize>>
    const float2 finalBegin = <<FinalBeginSize>>
    const float2 finalEnd = <<FinalEndSize>>
    const float progress = saturate(f_EmitterTime / max(<<totalTime>>, 0.0001));
    const float2 beginSize = lerp(startBegin, finalBegin, progress);
    const float2 endSize = lerp(startEnd, finalEnd, progress);
    size = lerp(beginSize, endSize, age);
  }
<<>>
