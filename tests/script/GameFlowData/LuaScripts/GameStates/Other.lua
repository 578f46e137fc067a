function Load() print("Load ", this:GetName()) end
function Update(dt) GameStateManager.Next = GameStateManager.Quit end
function Unload() print("Unload ", this:GetName()) end
