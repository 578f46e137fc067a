#pragma once

// Called once at start-up, after the game's initialisation script: fills and
// registers the "void" record, then, when "gendoc" was given, writes the
// reference of every registered type into DocumentationFolder(), with the
// templates from the data folder.
void GenerateDocumentation();
