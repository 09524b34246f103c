// Depth-first, pre-order directory walk with a pruning name filter, per-entry error handling and a
// bound on open directory handles. Iterative: arbitrarily deep trees use no C stack.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/fs/fs.h"

namespace tessaly::utils::fs {

/// One entry of a walk. The views point into the walker and stay valid until the next call to
/// Walker::next (or until the walk callback returns).
struct WalkEntry {
  std::string_view path;  ///< the root joined with the names below it ("/" added unless the root ends with one)
  std::string_view name;  ///< last component of `path`; for the root, its last name, or "/" for the file-system root
  FileType type;          ///< the entry's own type: a symbolic link is Symlink, never its target's type
  std::size_t depth;      ///< 0 for the root, 1 for its entries, ...
};

/// Decides on one path component (a name, or "/" for the leading root of an absolute path).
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
/// not entered. Types come from d_type; fstatat (without following links) is asked only where the
/// file system leaves d_type unknown.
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
/// Subdirectories are opened relative to their parent's handle, so paths longer than PATH_MAX are
/// walked; a parent whose handle was closed is reopened from its child through "..", checked to be
/// the same directory (device and inode), before the path is tried.
class Walker {
 public:
  static constexpr std::size_t kMaxOpenDirectories = 10;

  /// `accept` may be null: every entry is accepted.
  explicit Walker(std::string_view root, ComponentFilter accept = nullptr);
  /// Walks below the directory open as `directory`, whose path is `path`, taking ownership of the
  /// handle (closed by the walker, also when it is -1 nothing is walked). The directory itself is not
  /// yielded: its entries come first, at depth 1. Its components are not filtered, and should its handle
  /// be closed and reopened by path, a link in its place is not followed.
  Walker(int directory, std::string_view path, ComponentFilter accept = nullptr);
  Walker(const Walker&) = delete;
  Walker& operator=(const Walker&) = delete;
  ~Walker();

  /// The next entry in walk order, or null when the walk is over. The entry (and its views) is
  /// owned by the walker and valid until the next call.
  const WalkEntry* next();

 private:
  struct Buffered {
    std::size_t offset;  // of the name in Spill::names
    std::uint16_t size;
    FileType type;
  };
  /// The rest of a directory's listing, read into memory when its handle had to be closed.
  struct Spill {
    std::string names;
    std::vector<Buffered> entries;
    std::size_t next = 0;
    std::size_t pending_dirs = 0;  // directories among entries[next..]
    bool identity_known = false;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  /// A directory being listed: an entry of this directory is the current one.
  struct Frame {
    int fd = -1;    // -1 once closed
    int slot = -1;  // batch buffer while listing from the handle; -1 once spilled
    std::size_t pos = 0;
    std::size_t end = 0;
    std::size_t prefix = 0;        // length of "<directory path>/" in path_
    std::unique_ptr<Spill> spill;  // set once the remaining entries are in memory
  };

  const WalkEntry* start();
  void enter();
  bool take(Frame& frame, const char** name, std::size_t* size, FileType* type);
  void pop();
  void reopen(std::size_t index);
  void make_room();
  void spill(std::size_t index);
  void close_handle(Frame& frame);
  int acquire_slot();

  ComponentFilter accept_;
  std::string path_;  // the current entry's path; a directory's prefix stays in place while it is listed
  std::vector<Frame> frames_;
  std::array<std::unique_ptr<char[]>, kMaxOpenDirectories> slots_;
  std::array<bool, kMaxOpenDirectories> slot_used_{};
  std::size_t open_ = 0;                  // handles held by frames
  std::size_t oldest_ = 0;                // no frame below this index holds a handle
  std::size_t spilled_pending_dirs_ = 0;  // directories still to come from frames without a handle
  bool started_ = false;
  bool descend_ = false;     // the current entry is a directory to go into on the next call
  bool follow_root_ = true;  // the first frame may be reopened through a link (it is the root itself)
  WalkEntry entry_{};
};

/// Runs a whole walk (see Walker), calling `visit` for every accepted entry in walk order.
void walk(std::string_view root, ComponentFilter accept, const std::function<void(const WalkEntry&)>& visit);

}  // namespace tessaly::utils::fs
