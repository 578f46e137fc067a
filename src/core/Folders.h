#pragma once
#include <string>

namespace Platform
{
// The per-user data folder that stands in for the shell's application-data
// folder: $XDG_DATA_HOME when set and not empty, else ~/.local/share, always
// ending with "/".
std::string UserDataFolder();

// The program's own folder inside it, "<user data>/Halvick/VornGame/",
// created (with its parents) when missing.
std::string AppDataFolder();
}
