#include "utils/platform/fs.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "utils/platform/directory_reader.h"
#include "utils/platform/internal.h"
#include "utils/platform/posix/directory_walker.h"
#include "utils/platform/posix/dirents.h"

namespace tessaly::utils::fs {

namespace {

/// Closes a descriptor on scope exit.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

using detail::usable;

bool stat_mode(const std::string& path, mode_t* mode) {
  if (!usable(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *mode = st.st_mode;
  return true;
}

}  // namespace

bool is_directory(const std::string& path) {
  mode_t mode = 0;
  return stat_mode(path, &mode) && S_ISDIR(mode);
}

bool is_regular_file(const std::string& path) {
  mode_t mode = 0;
  return stat_mode(path, &mode) && S_ISREG(mode);
}

std::optional<std::string> read_regular_file(const std::string& path, bool require_utf8, std::size_t max_size) {
  if (!usable(path)) return std::nullopt;
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
  // O_NOCTTY: opening a terminal device never makes it the controlling terminal.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::nullopt;
  // Decide on the descriptor, not the path, so a file swapped in after the check is never read.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A file larger than the limit is refused before anything is allocated or read (a sparse file
  // may report any size while occupying no disk).
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) return std::nullopt;
  // Regular files only from here on: plain blocking reads, so EAGAIN from a lease or a network file
  // system is never mistaken for an error.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  const auto read_some = [&fd](char* into, std::size_t length) {
    for (;;) {
      const ssize_t n = ::read(fd.get(), into, length);
      if (n >= 0 || errno != EINTR) return n;
    }
  };
  return detail::read_whole(read_some, static_cast<std::size_t>(st.st_size), max_size, require_utf8);
}

namespace detail {

struct DirectoryReader::State {
  int fd = -1;
  std::unique_ptr<char[]> batch;
  std::size_t pos = 0;
  std::size_t end = 0;
};

DirectoryReader::DirectoryReader() : state_(std::make_unique<State>()) {}

DirectoryReader::~DirectoryReader() { close(); }

bool DirectoryReader::open(const std::string& path, bool follow) {
  close();
  if (!usable(path)) return false;
  if (!state_->batch) state_->batch.reset(new char[kBatchSize]);
  // O_NONBLOCK: nothing that could block is ever opened (O_DIRECTORY refuses what is not a directory).
  state_->fd = ::open(path.c_str(), kDirectoryFlags | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  return state_->fd >= 0;
}

bool DirectoryReader::next(ComponentFilter accept, std::string_view* name, FileType* type) {
  State& s = *state_;
  if (s.fd < 0) return false;
  for (;;) {
    Record record;
    while (next_record(s.batch.get(), &s.pos, s.end, &record)) {
      if (accept != nullptr && !accept(std::string_view(record.name, record.size))) continue;
      if (!resolve_type(s.fd, record, type)) continue;
      *name = std::string_view(record.name, record.size);
      return true;
    }
    const ssize_t n = read_batch(s.fd, s.batch.get(), kBatchSize);
    if (n <= 0) {
      failed_ = n < 0;
      return false;
    }
    s.pos = 0;
    s.end = static_cast<std::size_t>(n);
  }
}

void DirectoryReader::close() noexcept {
  if (state_ && state_->fd >= 0) {
    ::close(state_->fd);
    state_->fd = -1;
  }
  if (state_) state_->pos = state_->end = 0;
  failed_ = false;
}

bool DirectoryReader::opens_by_path(std::size_t length) noexcept { return length < PATH_MAX; }

void DirectoryReader::walk_below(std::string_view name, std::string_view path, ComponentFilter accept,
                                 const std::function<void(const WalkEntry&)>& visit) {
  const int fd = ::openat(state_->fd, std::string(name).c_str(), kDirectoryFlags | O_NOFOLLOW);
  if (fd < 0) return;
  DirectoryWalker walker(fd, path, accept);
  while (const WalkEntry* entry = walker.next()) visit(*entry);
}

}  // namespace detail

}  // namespace tessaly::utils::fs
