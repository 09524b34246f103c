// The file system on Windows: UTF-16 paths in the form without the MAX_PATH limit, handles that
// share everything, directory listings in batches with the entries' attributes.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "utils/platform/directory_reader.h"
#include "utils/platform/fs.h"
#include "utils/platform/internal.h"
#include "utils/platform/walker.h"
#include "utils/platform/windows/files.h"
#include "utils/platform/windows/wide.h"

namespace tessaly::utils::fs {

namespace detail {

Handle open_for_reading(const std::string& path) {
  const std::optional<std::wstring> units = system_path(path);
  if (!units) return Handle();
  return Handle(CreateFileW(units->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

FileType type_of(DWORD attributes, DWORD reparse_tag) noexcept {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (reparse_tag == IO_REPARSE_TAG_SYMLINK || reparse_tag == IO_REPARSE_TAG_MOUNT_POINT || reparse_tag == 0))
    return FileType::Symlink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileType::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileType::CharDevice;
  return FileType::Regular;
}

namespace {

/// The attributes and reparse tag of the open handle.
bool attributes_of(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* info) {
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, info, sizeof *info) != 0;
}

/// `path` opened for its metadata only; `follow` decides whether a link is followed.
Handle open_metadata(const std::wstring& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

/// The type of what `path` names, links followed; nullopt when it cannot be opened.
std::optional<FileType> followed_type(const std::string& path) {
  const std::optional<std::wstring> units = system_path(path);
  if (!units) return std::nullopt;
  const Handle handle = open_metadata(*units, true);
  if (!handle.valid()) return std::nullopt;
  // Pipes, consoles and other devices are not files of a disk, whatever their attributes say.
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return FileType::CharDevice;
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!attributes_of(handle.get(), &info)) return std::nullopt;
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::Directory : FileType::Regular;
}

}  // namespace

std::optional<FileType> own_type(const std::string& path) {
  const std::optional<std::wstring> units = system_path(path);
  if (!units) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(units->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return type_of(attributes, 0);
  // A reparse point: its tag tells a link from a file of another kind. Where the handle does not show
  // the reparse point (a system that followed the link all the same), the tag stays unknown, which
  // makes it a link.
  const Handle handle = open_metadata(*units, false);
  FILE_ATTRIBUTE_TAG_INFO info{};
  const bool tagged =
      handle.valid() && attributes_of(handle.get(), &info) && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return type_of(attributes, tagged ? info.ReparseTag : 0);
}

}  // namespace detail

bool is_directory(const std::string& path) { return detail::followed_type(path) == FileType::Directory; }

bool is_regular_file(const std::string& path) { return detail::followed_type(path) == FileType::Regular; }

std::optional<std::string> read_regular_file(const std::string& path, bool require_utf8, std::size_t max_size) {
  const detail::Handle handle = detail::open_for_reading(path);
  if (!handle.valid()) return std::nullopt;
  // Decide on the handle, not the path: pipes, consoles and other devices are refused without a read,
  // and so is a directory (which CreateFileW opens only when asked to).
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // A file larger than the limit is refused before anything is allocated or read.
  if (size > max_size) return std::nullopt;
  const auto read_some = [&handle](char* into, std::size_t length) -> long long {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle.get(), into, ask, &got, nullptr)) return -1;
    return got;
  };
  return detail::read_whole(read_some, static_cast<std::size_t>(size), max_size, require_utf8);
}

namespace detail {

namespace {

/// Size of one batch of directory records (FILE_ID_BOTH_DIR_INFO).
constexpr std::size_t kBatchSize = 64 * 1024;

}  // namespace

struct DirectoryReader::State {
  Handle handle;
  std::unique_ptr<std::uint64_t[]> batch;  // 8-byte aligned, as the records must be
  std::size_t pos = 0;
  bool have = false;  // the batch holds records from pos on
  std::string name;
};

DirectoryReader::DirectoryReader() : state_(std::make_unique<State>()) {}

DirectoryReader::~DirectoryReader() { close(); }

bool DirectoryReader::open(const std::string& path, bool follow) {
  close();
  const std::optional<std::wstring> units = system_path(path);
  if (!units) return false;
  if (!state_->batch) state_->batch.reset(new std::uint64_t[kBatchSize / sizeof(std::uint64_t)]);
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle handle(CreateFileW(units->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, flags, nullptr));
  if (!handle.valid()) return false;
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) == 0) return false;
  // Not followed: what was opened is the link itself, which is not entered.
  if (type_of(info.FileAttributes, info.ReparseTag) != FileType::Directory) return false;
  state_->handle = std::move(handle);
  return true;
}

bool DirectoryReader::next(ComponentFilter accept, std::string_view* name, FileType* type) {
  State& s = *state_;
  if (!s.handle.valid()) return false;
  char* const batch = reinterpret_cast<char*>(s.batch.get());
  for (;;) {
    while (s.have) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(batch + s.pos);
      if (record->NextEntryOffset == 0) {
        s.have = false;
      } else {
        s.pos += record->NextEntryOffset;
      }
      const std::size_t units = record->FileNameLength / sizeof(wchar_t);
      const wchar_t* file_name = record->FileName;
      if ((units == 1 && file_name[0] == L'.') || (units == 2 && file_name[0] == L'.' && file_name[1] == L'.'))
        continue;
      s.name.clear();
      append_units(s.name, file_name, units);
      if (accept != nullptr && !accept(s.name)) continue;
      // For a reparse point the record's EaSize holds its tag.
      *type = type_of(record->FileAttributes, record->EaSize);
      *name = s.name;
      return true;
    }
    if (GetFileInformationByHandleEx(s.handle.get(), FileIdBothDirectoryInfo, batch, kBatchSize) == 0) {
      failed_ = GetLastError() != ERROR_NO_MORE_FILES;
      s.handle.reset();
      return false;
    }
    s.pos = 0;
    s.have = true;
  }
}

void DirectoryReader::close() noexcept {
  if (!state_) return;
  state_->handle.reset();
  state_->have = false;
  state_->pos = 0;
  failed_ = false;
}

bool DirectoryReader::opens_by_path(std::size_t) noexcept { return true; }

void DirectoryReader::walk_below(std::string_view, std::string_view path, ComponentFilter accept,
                                 const std::function<void(const WalkEntry&)>& visit) {
  // Every path opens by path here, so this is only the general form: the walk of `path`, its own
  // entry left out and a link in its place not entered.
  Walker walker(path, accept);
  const WalkEntry* root = walker.next();
  if (root == nullptr || root->type != FileType::Directory) return;
  while (const WalkEntry* entry = walker.next()) visit(*entry);
}

}  // namespace detail

}  // namespace tessaly::utils::fs
