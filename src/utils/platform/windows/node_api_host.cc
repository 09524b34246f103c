// Windows: the module's calls into the host's Node-API go to the program that loaded the module,
// whatever its executable is named. This does what node-gyp's delay-load hook does for its addons,
// without an import library: a module linked against node.lib imports its functions from a DLL
// named "node.exe", which no program of another name (an Electron-based editor's extension host, an
// embedder) satisfies, so the module would fail to load there.
//
// The module is compiled with the host's functions declared __declspec(dllimport) (cmake/node_api.cmake),
// so every call goes through a pointer named __imp_<function>, as it would through an import table.
// Those pointers are defined here instead, one per function that node-api-headers' .def files list
// (the generated node_api_host_functions.inc), and filled in when the module is loaded, before any
// other initialisation of the module runs: from libnode.dll when the program has loaded one (Node.js
// built as a shared library), otherwise from the running executable itself. The module then imports
// nothing from any "node.exe". A function the host lacks (a newer one than the host's Node-API) keeps
// a stand-in that returns the generic failure status, which the module treats as any failed call.
//
// This file is part of the module only (cmake/node_api.cmake adds it on Windows), never of the core;
// it includes no Node-API header: the names come from the generated list.
#include <windows.h>

#include <cstddef>
#include <cstring>

/// The stand-in for a function the host does not export: the generic failure status of Node-API (9).
extern "C" int tessaly_host_function_missing() noexcept { return 9; }

namespace {
using HostFunctionPointer = int (*)() noexcept;
}  // namespace

// The pointers through which the module's calls go, named as the compiler names a dllimport function's
// import slot. Constant-initialised (constinit): no constructor of the module writes them after the
// binding below has.
extern "C" {
#define TESSALY_HOST_FUNCTION(name) constinit HostFunctionPointer __imp_##name = &tessaly_host_function_missing;
#include "node_api_host_functions.inc"
#undef TESSALY_HOST_FUNCTION
}

namespace {

struct HostFunction {
  const char* name;
  HostFunctionPointer* slot;
};

const HostFunction kHostFunctions[] = {
#define TESSALY_HOST_FUNCTION(name) {#name, &__imp_##name},
#include "node_api_host_functions.inc"
#undef TESSALY_HOST_FUNCTION
};

/// The module of the program that exports the engine's functions.
HMODULE host_module() noexcept {
  HMODULE shared = GetModuleHandleW(L"libnode.dll");
  return shared != nullptr ? shared : GetModuleHandleW(nullptr);
}

// Runs when the DLL is loaded, before the C++ constructors of the module (priority 101 is the first
// one programs may use) and long before the host calls the module's entry.
__attribute__((constructor(101))) void bind_host_functions() noexcept {
  const HMODULE host = host_module();
  if (host == nullptr) return;
  for (const HostFunction& function : kHostFunctions) {
    const FARPROC address = GetProcAddress(host, function.name);
    if (address == nullptr) continue;
    HostFunctionPointer pointer = nullptr;
    static_assert(sizeof pointer == sizeof address);
    std::memcpy(&pointer, &address, sizeof pointer);
    *function.slot = pointer;
  }
}

}  // namespace
