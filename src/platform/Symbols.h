#pragma once
#include <cstddef>
#include <string>

namespace Platform
{
// What the dynamic loader knows about a code address.
struct SymbolInfo
{
  const char* module = nullptr;        // path of the executable or library
  const void* moduleBase = nullptr;    // where that module is loaded
  const char* name = nullptr;          // the (mangled) symbol name; null when unknown
  const void* symbolAddress = nullptr; // start of that symbol
};

// Looks an address up in the loaded modules' symbol tables (the program is
// linked with its symbols exported).  Allocates nothing.  False when the
// address lies in no module.
bool LookUpSymbol(const void* address, SymbolInfo& info);

// Receives demangled text piece by piece.
using TextSink = void (*)(const char* text, std::size_t length, void* context);

// Demangles a C++ symbol name (or, with typeName, a type name as type_info
// gives it) into the sink without allocating, so it is safe in a signal
// handler; a name that does not demangle is passed on as is.
void Demangle(const char* name, TextSink sink, void* context, bool typeName = false);

// The demangled form of a symbol or type name, for normal code.
std::string DemangledName(const char* name, bool typeName = false);

// The demangled name of the function that holds a code address; empty when
// the address has no symbol.
std::string SymbolName(const void* address);
}
