#pragma once
#include "reflection/TypeOf.h"

#include <vector>

namespace Meta
{
class Data;

// A class's registration routine (see Registrar.h).
template <class T>
void Register(Data& record);

// The machinery of the one ordered list of type registrations
// (app/TypeList.cpp, Meta::InitializeTypes): type ids come from one counter in
// the order in which records are filled, so the list runs every registration
// routine in a fixed order, once.

// True (and from now on TypesInitialized) the first time only: the list runs
// when this says so.
bool BeginTypeInitialization();
bool TypesInitialized();

// Appends a filled record to the registration order.
void AppendToRegistrationOrder(const Data& record);

// Runs T's registration routine on its record and appends the record to the
// registration order.
template <class T>
void RunRegistration()
{
  Data& record = TypeOf<T>();
  Register<T>(record);
  AppendToRegistrationOrder(record);
}

// Closes the list: fills the built-in records and appends them.
void FinishTypeInitialization();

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
