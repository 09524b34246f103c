// Names and paths between the module's bytes and the system's UTF-16. Internal to
// src/utils/platform/windows.
//
// The system's names are sequences of 16-bit units that need not be valid UTF-16: an unpaired
// surrogate is a legal name. They are written as bytes in the generalised form of UTF-8 that encodes
// every unit sequence, surrogate pairs as one 4-byte character and an unpaired surrogate as the
// 3-byte sequence of its value. Valid UTF-16 gives plain UTF-8, an unpaired surrogate gives bytes that
// are not valid UTF-8 (and are handled as such elsewhere), and the bytes turn back into the same units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::utils::fs::detail {

/// Appends the bytes of the `size` units at `units`.
void append_units(std::string& out, const wchar_t* units, std::size_t size);

/// The units of `bytes`, or nullopt when they are not the bytes of any unit sequence (such a path
/// cannot name anything on this system).
std::optional<std::wstring> to_units(std::string_view bytes);

/// The path as the system's calls take it: made whole (relative paths and "." and ".." resolved, "/"
/// written as the backslash) and given the prefix that lifts the MAX_PATH limit (`\\?\C:\...`,
/// `\\?\UNC\server\share\...`). A path that already has that prefix is taken as it is, and a device
/// path (`\\.\...`) keeps its own form. nullopt when the path cannot name anything.
std::optional<std::wstring> system_path(const std::string& path);

}  // namespace tessaly::utils::fs::detail
