// The file system as the rest of the module sees it, whatever the operating system: path joining and
// lexical normalisation, type queries, whole-file reads that never block on special files, and
// single-directory listings in the system's order. This folder (src/utils/platform) is the only place
// that names an operating-system API; posix/ and windows/ hold the two implementations.
//
// Paths are byte strings; they need not be valid UTF-8. On Windows they are the UTF-8 form of the
// system's UTF-16 names, where a name holding an unpaired surrogate (which no UTF-8 text can hold) is
// written in the generalised form of UTF-8 that encodes surrogates like other code points: such bytes
// are not valid UTF-8, so they are handled as the invalid UTF-8 names of other systems are, and they
// turn back into the same UTF-16 name when the path is opened. The empty path names nothing: every query
// below answers false / nullopt for it instead of resolving it against the working directory. A path
// holding a NUL byte names nothing either (the system would see only the part before it).
// No function here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::utils::fs {

/// The kind of a directory entry itself (a symbolic link is Symlink, not the kind of its target).
enum class FileType : std::uint8_t { Unknown, Regular, Directory, Symlink, Fifo, Socket, CharDevice, BlockDevice };

#ifdef _WIN32
/// The separator this system writes between names.
inline constexpr char kSeparator = '\\';
/// Whether `c` separates names: both the backslash and "/" do on Windows.
constexpr bool is_separator(char c) noexcept { return c == '\\' || c == '/'; }
#else
inline constexpr char kSeparator = '/';
constexpr bool is_separator(char c) noexcept { return c == '/'; }
#endif

/// The length of the root at the start of `path`, 0 for a relative path. "/" on POSIX systems. On
/// Windows: a drive with the separator after it (3 for `C:\`; `C:` alone, relative to the drive's
/// current folder, is 2), a share `\\server\share` with the separator after it, a separator alone
/// (the current drive's root), and any of those behind the `\\?\` prefix (`\\?\UNC\server\share\`).
std::size_t root_length(std::string_view path) noexcept;

/// The position of the last separator of `path`, or npos.
std::size_t last_separator(std::string_view path) noexcept;

/// `name` appended to `base` with one kSeparator between them. An absolute `name` (one with a root)
/// replaces `base`; no separator is added when `base` is empty or already ends with one, so an
/// empty `name` leaves `base` with a trailing separator.
std::string join(std::string_view base, std::string_view name);

/// Lexical normalisation, without touching the file system: repeated and trailing separators are
/// dropped, "." components are dropped, ".." removes the preceding normal name, is dropped right
/// after the root and is kept at the start of a relative path or after another "..". Separators are
/// written as kSeparator. "/ws/app/a/../entry/" gives "/ws/app/entry", "../a/../../b" gives
/// "../../b", "" gives "."; on Windows `C:/ws/./app/` gives `C:\ws\app`.
std::string normalize(std::string_view path);

/// Whether `path` names a directory, following symbolic links. False on any error.
bool is_directory(const std::string& path);

/// Whether `path` names a regular file, following symbolic links. False on any error.
bool is_regular_file(const std::string& path);

/// The longest file the module reads, in bytes: the longest string a JavaScript host can hold (V8 on
/// 64-bit systems, and so Node.js 20 on x64, allows 2^29 - 24 code units: Node's
/// buffer.constants.MAX_STRING_LENGTH). A longer file could never be handed to JavaScript as text, so
/// it is treated as one that cannot be read instead of being loaded into memory.
inline constexpr std::size_t kMaxFileSize = (std::size_t{1} << 29) - 24;

/// The whole content of the regular file at `path` (symbolic links followed), or nullopt when it
/// cannot be opened or read, when it is anything but a regular file (a FIFO, socket, device or
/// directory is refused without blocking or reading from it), when it holds more than `max_size`
/// bytes, or when `require_utf8` is set and the bytes are not valid UTF-8. Reads to the end of the
/// file, not to the size reported when opening, so files that report no size (such as those under
/// /proc) and files that grow or shrink meanwhile are read as they are. A file whose reported size
/// exceeds `max_size` is refused before anything is read, and no buffer grows beyond `max_size`
/// bytes while one is read.
std::optional<std::string> read_regular_file(const std::string& path, bool require_utf8 = true,
                                             std::size_t max_size = kMaxFileSize);

/// The regular files of the directory at `path` read in one go: the directory is listed as
/// list_directory lists it, and each entry whose own type is FileType::Regular and whose raw name
/// `wanted` accepts is read as read_regular_file would read that name in the directory, but opened
/// relative to the open directory, so that no path is looked up again. `visit` gets the name and the
/// content (nullopt when read_regular_file would give nullopt), in listing order. Returns false, and
/// calls `visit` for nothing, when the directory cannot be opened or listed.
bool read_directory_files(const std::string& path, const std::function<bool(std::string_view name)>& wanted,
                          const std::function<void(std::string_view name, std::optional<std::string>&& content)>& visit,
                          bool require_utf8 = true, std::size_t max_size = kMaxFileSize);

/// Lists the directory at `path` (symbolic links followed for `path` itself), not recursively, in
/// the order the system lists it; "." and ".." are never reported. `visit` gets each entry's name
/// (raw bytes) and its own type, as the listing reports it (on POSIX systems d_type, or fstatat
/// without following links when the file system leaves d_type unknown; an entry whose metadata cannot
/// be read then is skipped; on Windows the entry's attributes, a symbolic link or junction being a
/// Symlink).
/// The whole listing is read and the directory closed before the first call to `visit`, so `visit`
/// holds no directory handle open and sees nothing when the listing fails.
/// Returns false when the directory cannot be opened or listed.
bool list_directory(const std::string& path, const std::function<void(std::string_view name, FileType type)>& visit);

}  // namespace tessaly::utils::fs
