#include "platform/Symbols.h"

#include <cstring>
#include <dlfcn.h>

// The demangler of the GNU tool chain's support library: it hands its output
// to a callback and keeps its work space on the stack, so it never calls malloc.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

namespace Platform
{
namespace
{
// Longer names are passed on mangled: the demangler's stack use grows with
// the name, and the crash handler runs on a stack of fixed size.
constexpr std::size_t kMaxDemangledInput = 4096;

void AppendToString(const char* text, std::size_t length, void* context)
{
  static_cast<std::string*>(context)->append(text, length);
}
}

bool LookUpSymbol(const void* address, SymbolInfo& info)
{
  info = SymbolInfo{};
  Dl_info found{};
  if (dladdr(address, &found) == 0)
    return false;
  info.module = found.dli_fname;
  info.moduleBase = found.dli_fbase;
  info.name = found.dli_sname;
  info.symbolAddress = found.dli_saddr;
  return true;
}

void Demangle(const char* name, TextSink sink, void* context, bool typeName)
{
  if (!name)
    return;
  const std::size_t length = std::strlen(name);
  const bool mangled = typeName || (length > 2 && name[0] == '_' && name[1] == 'Z');
  const int options = DMGL_PARAMS | DMGL_ANSI | (typeName ? DMGL_TYPES : 0);
  if (mangled && length > 0 && length <= kMaxDemangledInput &&
      cplus_demangle_v3_callback(name, options, sink, context) != 0)
    return;
  sink(name, length, context);
}

std::string DemangledName(const char* name, bool typeName)
{
  std::string text;
  Demangle(name, AppendToString, &text, typeName);
  return text;
}

std::string SymbolName(const void* address)
{
  SymbolInfo info;
  if (!LookUpSymbol(address, info) || !info.name)
    return std::string();
  return DemangledName(info.name);
}
}
