--[[!
ProbeFloat Probe 0
string Text "none"
Vector3D Where { 0 0 0 }
]]
