// Handles and entry types on Windows. Internal to src/utils/platform/windows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "utils/platform/fs.h"

namespace tessaly::utils::fs::detail {

/// Closes a handle on scope exit.
class Handle {
 public:
  Handle() noexcept = default;
  explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const noexcept { return handle_; }
  void reset() noexcept {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

/// Every handle the module opens lets others read, write, rename and delete the file meanwhile, so
/// an editor that saves, renames or deletes a file while the module reads it never fails because of
/// the module.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The file at `path` opened for reading (links followed), or an invalid handle.
Handle open_for_reading(const std::string& path);

/// The type of an entry from its attributes and, for a reparse point, its tag: symbolic links and
/// junctions are links (a reparse point whose tag is not known, 0, is taken as one too, the careful
/// reading); other reparse points (placeholders of files kept elsewhere, say) are what their
/// attributes say.
FileType type_of(DWORD attributes, DWORD reparse_tag) noexcept;

/// The entry's own type at `path`, without following a link; nullopt when there is no entry.
std::optional<FileType> own_type(const std::string& path);

}  // namespace tessaly::utils::fs::detail
