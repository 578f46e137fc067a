#pragma once

namespace Meta
{
// Runs every registration routine and built-in fill exactly once, in the one
// fixed order of TypeList.cpp, so that type ids are the same on every run.
// Called as the first thing of main (and of every test and benchmark program);
// later calls do nothing.
void InitializeTypes();
}
