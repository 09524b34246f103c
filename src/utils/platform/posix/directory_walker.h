// The POSIX walker behind Walker: directory handles opened relative to their parent, getdents64
// batches, and the bound on open handles. Internal to src/utils/platform.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/platform/walker.h"

namespace tessaly::utils::fs::detail {

/// The walk of Walker (see there for order, filtering, errors and the handle bound).
class DirectoryWalker {
 public:
  static constexpr std::size_t kMaxOpenDirectories = Walker::kMaxOpenDirectories;

  /// `accept` may be null: every entry is accepted.
  explicit DirectoryWalker(std::string_view root, ComponentFilter accept = nullptr);
  /// Walks below the directory open as `directory`, whose path is `path`, taking ownership of the
  /// handle (closed by the walker, also when it is -1 nothing is walked). The directory itself is not
  /// yielded: its entries come first, at depth 1. Its components are not filtered, and should its handle
  /// be closed and reopened by path, a link in its place is not followed.
  DirectoryWalker(int directory, std::string_view path, ComponentFilter accept = nullptr);
  DirectoryWalker(const DirectoryWalker&) = delete;
  DirectoryWalker& operator=(const DirectoryWalker&) = delete;
  ~DirectoryWalker();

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

}  // namespace tessaly::utils::fs::detail
