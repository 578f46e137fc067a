// Particles bounce off the floor of the room (the plane y = 0), losing half
// their speed, when the attribute is on.
<<Update>>
  if (<<IsOn>> && position.y + velocity.y * f_dt < 0.0 && velocity.y < 0.0)
  {
    velocity.y = -velocity.y * 0.5;
    velocity.xz *= 0.8;
  }
<<>>
