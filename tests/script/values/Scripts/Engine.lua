-- Engine objects from scripts.  The test sets `object`, a GameObject.

eq(classof(object), "GameObject", "object class")
eq(object:GetName(), "crate", "GetName")
object:SetName("barrel")
eq(object:GetName(), "barrel", "SetName")
fails(function() object:SetName({}) end, "bad argument #1 to 'SetName'", "SetName with a table")
object:SetName("bar\0rel")
eq(object:GetName(), "bar\0rel", "a name with a zero byte comes back whole")
object:SetName("barrel")
eq(object:GetId(), 0, "GetId of an object outside any space")
eq(object.Transform, nil, "no Transform yet")

local added = object:AddComponentUninitialized("Transform")
eq(classof(added), "Component", "AddComponent gives the component as a Component")
eq(added:GetOwner():GetName(), "barrel", "the component's owner")
eq(object:GetComponent(added:GetId()) ~= nil, true, "GetComponent by type id")

-- the component accessor gives the Transform; its class-typed members are
-- references into the component
local transform = object.Transform
eq(classof(transform), "Transform", "component accessor")
local position = transform.Position
position.x = 5
eq(object.Transform.Position.x, 5, "setting x through the member changes the component")
transform.Scale = Vector3D(2, 2, 2)
eq(object.Transform.Scale.y, 2, "assigning a class member")
object.Transform.Rotation = Quaternion.CreateFromEuler(0, 90, 0)
near(object.Transform.Rotation:GetEulerAngles().y, 90, "rotation member")
fails(function() object.Transform = transform end, "no member named 'Transform'", "the accessor is read-only")
