// Depth-first, pre-order directory walk with a pruning name filter, per-entry error handling and a
// bound on open directory handles. Iterative: arbitrarily deep trees use no C stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "utils/platform/fs.h"

namespace tessaly::utils::fs {

/// One entry of a walk. The views point into the walker and stay valid until the next call to
/// Walker::next (or until the walk callback returns).
struct WalkEntry {
  std::string_view path;  ///< the root joined with the names below it (kSeparator added unless the root ends with one)
  std::string_view name;  ///< last component of `path`; for the root, its last name, or the root itself ("/", `C:\`)
                          ///< when it has none
  FileType type;          ///< the entry's own type: a symbolic link is Symlink, never its target's type
  std::size_t depth;      ///< 0 for the root, 1 for its entries, ...
};

/// Decides on one path component (a name, or the leading root of an absolute path: "/", `C:\`).
/// false rejects the entry; a rejected directory is neither yielded nor listed.
using ComponentFilter = bool (*)(std::string_view component);

/// Decides on one entry by its own name and type (see parallel_walk).
using EntryFilter = bool (*)(std::string_view name, FileType type);

/// The workspace filter: rejects a component that is valid, non-empty UTF-8 and is "node_modules",
/// is "oh_modules" or begins with "." (so "." and ".." themselves are rejected). A component whose
/// bytes are not valid UTF-8 is accepted untested.
bool workspace_component_filter(std::string_view component) noexcept;

/// The walk, pulled one entry at a time:
///   Walker walker(root, &workspace_component_filter);
///   while (const WalkEntry* entry = walker.next()) { ... }
///
/// Order: the root first (depth 0), then depth-first pre-order: a directory comes before its
/// contents, and the entries of one directory come in the order the system lists them.
///
/// The root is yielded with its own type (lstat). When it is a directory, or a symbolic link to one,
/// the walk goes into it. Below the root, links are never followed: they are yielded as Symlink and
/// not entered; on Windows every symbolic link and junction is such a link. Types come from the
/// listing (d_type on POSIX systems, with fstatat without following links only where the file system
/// leaves d_type unknown; the entries' attributes on Windows).
///
/// Filter: every component of the root path is tested once, up front; when any is rejected the walk
/// yields nothing at all. Below the root each entry's own name is tested before anything else is
/// done with it. An empty root yields nothing (it is not taken as the working directory), nor does a
/// root holding a NUL byte.
///
/// Errors never end the walk: a missing root yields nothing; an entry whose metadata cannot be read
/// is left out; a directory that cannot be opened or read is yielded but its contents (or the rest
/// of them) are not.
///
/// Resources: at most kMaxOpenDirectories directory handles are open at any time. Opening one more
/// first reads the remaining entries of the oldest open directory into memory and closes its handle.
/// Paths of any length are walked: on POSIX systems subdirectories are opened relative to their
/// parent's handle, so paths longer than PATH_MAX work, and a parent whose handle was closed is
/// reopened from its child through "..", checked to be the same directory (device and inode), before
/// the path is tried; on Windows every directory is opened by its whole path in the form that lifts
/// the MAX_PATH limit.
class Walker {
 public:
  static constexpr std::size_t kMaxOpenDirectories = 10;

  /// `accept` may be null: every entry is accepted.
  explicit Walker(std::string_view root, ComponentFilter accept = nullptr);
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;
  ~Walker();

  /// The next entry in walk order, or null when the walk is over. The entry (and its views) is
  /// owned by the walker and valid until the next call.
  const WalkEntry* next();

 private:
  class Impl;  // the system's own walker (posix/, windows/)
  std::unique_ptr<Impl> impl_;
};

/// Runs a whole walk (see Walker), calling `visit` for every accepted entry in walk order.
void walk(std::string_view root, ComponentFilter accept, const std::function<void(const WalkEntry&)>& visit);

}  // namespace tessaly::utils::fs
