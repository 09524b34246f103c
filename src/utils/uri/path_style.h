// Path styles: how local paths are written on POSIX systems and on Windows, and the lexical questions
// (separators, roots, parent folder, same components) Uri answers in either style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::utils::uri {

/// How a local path is written.
/// Posix: "/" separates names and is the one root; every other byte, "\" included, belongs to a name.
/// Windows: "\" and "/" both separate names; a path is rooted at a drive ("C:\", or "C:" alone), at a
/// share ("\\server\share") or at "\" (the root of the current drive). Paths the module hands out in
/// this style use "\" only.
enum class PathStyle : std::uint8_t { Posix, Windows };

/// The style of the system the module is built for: Windows on Windows, Posix everywhere else.
constexpr PathStyle native_path_style() noexcept {
#ifdef _WIN32
  return PathStyle::Windows;
#else
  return PathStyle::Posix;
#endif
}

/// The separator the style writes: "/" or "\".
constexpr char preferred_separator(PathStyle style) noexcept { return style == PathStyle::Windows ? '\\' : '/'; }

/// Whether `c` separates names: "/" in both styles, "\" too in the Windows style.
constexpr bool is_separator(char c, PathStyle style) noexcept {
  return c == '/' || (c == '\\' && style == PathStyle::Windows);
}

/// Whether `c` is an ASCII letter, as a drive letter is.
constexpr bool is_drive_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The length of the root that begins `path`, its separator included; 0 for a relative path.
/// Posix: 1 when `path` begins with "/".
/// Windows: "C:\" is 3 and "C:" alone (or followed by a name) is 2; a share "\\server\share\" is
/// the whole of it (or as much of it as there is: "\\server" is 8); any other leading separator is 1.
/// Only the text is read, never the file system.
std::size_t root_length(std::string_view path, PathStyle style) noexcept;

/// The parent folder's path: `path` without its last name (trailing separators and "." names first
/// removed), and without the separators before that name. A root is its own parent. "." when `path` is
/// empty or relative with a single name. ".." counts as a name.
/// Examples (Windows): "C:\ws\app" -> "C:\ws", "C:\ws" -> "C:\", "\\srv\share\x" -> "\\srv\share",
/// "\\srv\share" -> "\\srv\share".
std::string parent_path(std::string_view path, PathStyle style);

/// Whether two paths have the same components: the same root (in the Windows style: drive letters and
/// share names compared without regard to ASCII case, "/" and "\" alike), then the same names, where
/// empty and "." names are left out. Names are compared byte for byte: whether a file system matches
/// names regardless of case is its own setting, which a path does not tell.
bool same_components(std::string_view a, std::string_view b, PathStyle style);

}  // namespace tessaly::utils::uri
