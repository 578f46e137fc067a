-- MassiveUpdate.lua: keeps the frame statistics scripts read from
-- Space.Level.MassiveUpdate: Frames (all frames so far), Elapsed (seconds)
-- and FramesPerSecond (over the last whole second).
local second = 0
local framesThisSecond = 0

function Initialize()
  this.Frames = 0
  this.Elapsed = 0
  this.FramesPerSecond = 0
end

function Update(dt)
  this.Frames = this.Frames + 1
  this.Elapsed = this.Elapsed + dt
  second = second + dt
  framesThisSecond = framesThisSecond + 1
  if second >= 1 then
    this.FramesPerSecond = framesThisSecond / second
    second = 0
    framesThisSecond = 0
  end
end
