// Raw directory-record reading shared by list_directory and the walker: getdents64 batches, record
// decoding, and d_type / st_mode to FileType mapping. Internal to src/utils/platform/posix.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "utils/platform/fs.h"

namespace tessaly::utils::fs::detail {

/// How directories are opened: for reading, never as a controlling terminal, closed in children.
inline constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

/// Size of one batch buffer. Large enough that a typical directory is read in one or two calls.
inline constexpr std::size_t kBatchSize = 32 * 1024;

/// Fills `buffer` with the next batch of records of the open directory `fd`.
/// Returns the number of bytes filled, 0 at the end of the listing, or -1 with errno set.
inline ssize_t read_batch(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

/// One decoded record. `name` points into the batch buffer and is NUL-terminated there.
struct Record {
  const char* name;
  std::size_t size;
  unsigned char d_type;
};

/// Decodes the record at `*pos` of a batch of `end` bytes and advances `*pos` past it.
/// Returns false at the end of the batch. "." and ".." are skipped here, so callers never see them.
inline bool next_record(const char* batch, std::size_t* pos, std::size_t end, Record* out) noexcept {
  while (*pos < end) {
    const char* record = batch + *pos;
    unsigned short reclen = 0;
    std::memcpy(&reclen, record + offsetof(struct dirent64, d_reclen), sizeof reclen);
    if (reclen == 0) {  // never produced by the kernel; guards against looping forever
      *pos = end;
      return false;
    }
    *pos += reclen;
    const char* name = record + offsetof(struct dirent64, d_name);
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    out->name = name;
    out->size = std::strlen(name);
    out->d_type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
    return true;
  }
  return false;
}

inline FileType from_mode(mode_t mode) noexcept {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::Symlink;
    case S_IFIFO: return FileType::Fifo;
    case S_IFSOCK: return FileType::Socket;
    case S_IFCHR: return FileType::CharDevice;
    case S_IFBLK: return FileType::BlockDevice;
    default: return FileType::Unknown;
  }
}

/// Type of a record from d_type alone; Unknown when the file system did not say (DT_UNKNOWN or a
/// kind this enum has no name for, which the caller then asks fstatat about).
inline FileType from_d_type(unsigned char d_type) noexcept {
  switch (d_type) {
    case DT_REG: return FileType::Regular;
    case DT_DIR: return FileType::Directory;
    case DT_LNK: return FileType::Symlink;
    case DT_FIFO: return FileType::Fifo;
    case DT_SOCK: return FileType::Socket;
    case DT_CHR: return FileType::CharDevice;
    case DT_BLK: return FileType::BlockDevice;
    default: return FileType::Unknown;
  }
}

/// The entry's own type: d_type when it is known, otherwise fstatat relative to the open directory
/// without following a link. Returns false when the metadata cannot be read (the entry vanished, ...).
inline bool resolve_type(int dir_fd, const Record& record, FileType* type) noexcept {
  *type = from_d_type(record.d_type);
  if (*type != FileType::Unknown) return true;
  struct stat st;
  if (::fstatat(dir_fd, record.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *type = from_mode(st.st_mode);
  return true;
}

}  // namespace tessaly::utils::fs::detail
