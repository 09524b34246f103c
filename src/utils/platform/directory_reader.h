// Reading one directory's listing, in batches, in the system's order: the piece of the file system
// that the walks and list_directory share, implemented once per system (posix/, windows/). Internal
// to src/utils/platform.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "utils/platform/walker.h"

namespace tessaly::utils::fs::detail {

/// One open directory at a time. A reader owns its batch buffer, so a thread that lists many
/// directories one after the other reuses one reader.
class DirectoryReader {
 public:
  DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  ~DirectoryReader();

  /// Opens the directory at `path`, closing the one open before. With `follow` a symbolic link (or,
  /// on Windows, a junction) in its place is followed; without, such a link is not opened. False when
  /// it cannot be opened as a directory. Throws std::bad_alloc only.
  bool open(const std::string& path, bool follow);

  /// The next entry whose name `accept` takes (every entry when it is null), with its own type;
  /// "." and ".." never come. The name stays valid until the next call. False at the end of the
  /// listing and when reading fails (then failed() is true): the rest of the directory is lost.
  /// An entry whose type cannot be told is left out.
  bool next(ComponentFilter accept, std::string_view* name, FileType* type);

  bool failed() const noexcept { return failed_; }

  /// Closes the open directory, if any.
  void close() noexcept;

  /// Whether a directory whose path has `length` bytes can be opened by path (POSIX systems refuse
  /// paths of PATH_MAX bytes and more; Windows takes any length).
  static bool opens_by_path(std::size_t length) noexcept;

  /// Walks the directory `name`, an entry of the open directory whose path is `path` (which ends
  /// in that name), with the sequential walker, calling `visit` for every entry below it (depth 1
  /// for its own entries). Used where opens_by_path refuses the path; a link in its place is not
  /// followed.
  void walk_below(std::string_view name, std::string_view path, ComponentFilter accept,
                  const std::function<void(const WalkEntry&)>& visit);

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool failed_ = false;
};

}  // namespace tessaly::utils::fs::detail
