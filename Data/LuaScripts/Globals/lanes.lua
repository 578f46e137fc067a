-- lanes.lua: configuration of script threads.  Every script of the game runs
-- on the main thread; values that arrive from other Lua states are moved into
-- the main state by the engine.
LanesConfiguration = { with_timers = false, nb_keepers = 1 }
