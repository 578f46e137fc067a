-- Closing.lua: runs once when the program shuts scripting down.
print("Scripts closed.")
