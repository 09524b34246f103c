// What the program that loaded the module offers, asked without naming the program: its executable
// may be any file (a Node.js binary, or another program that embeds the engine).
#pragma once

namespace tessaly::utils::platform {

/// Whether the running program (or a library loaded into it before the module) exports a function
/// of this name.
bool host_exports(const char* name) noexcept;

}  // namespace tessaly::utils::platform
