#pragma once
#include <vector>

namespace Meta
{
class Data;

// Runs every registration routine and built-in fill exactly once, in the one
// fixed order of TypeRegistry.cpp, so that type ids are the same on every run.
// Called as the first thing of main (and of every test and benchmark program);
// later calls do nothing.
void InitializeTypes();
bool TypesInitialized();

// The records filled by InitializeTypes, in the order their routines ran.
const std::vector<const Data*>& RegistrationOrder();

// The ten built-in records: "int", "unsigned", "float", "bool", "double",
// "char", "short", "u_char", "u_short", "string", filled in this order.
void RegisterBuiltinTypes();

// Fills and registers the "void" record, the result type of functions without
// a result (the documentation generator does this once the program has
// started).  Later calls do nothing.
void FillVoidRecord();
}
