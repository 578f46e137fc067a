function Update(dt) GameStateManager.Next = GameStateManager.Quit end
