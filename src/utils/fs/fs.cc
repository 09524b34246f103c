#include "utils/fs/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "utils/fs/dirents.h"
#include "utils/text/utf8.h"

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
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

/// Whether `path` can name anything: the empty path names nothing (it is not the working
/// directory), and a path with a NUL byte would be cut short by the system call.
bool usable(const std::string& path) noexcept { return !path.empty() && path.find('\0') == std::string::npos; }

bool stat_mode(const std::string& path, mode_t* mode) {
  if (!usable(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *mode = st.st_mode;
  return true;
}

/// Reads `fd` to its end into `out`, starting with room for `size_hint` bytes (at most `max_size`).
/// False on a read error, and when the file holds more than `max_size` bytes: the buffer never grows
/// beyond `max_size`, however much the file grows while it is read. `fd` may be non-blocking: a read
/// that would block (a lease, a network file system) turns it into a blocking one and is made again, so
/// EAGAIN is never taken for an error, and the descriptor's flags are only changed when that happens.
bool read_to_end(int fd, std::size_t size_hint, std::size_t max_size, std::string* out) {
  bool blocking = false;
  const auto read_some = [fd, &blocking](char* into, std::size_t length) {
    for (;;) {
      const ssize_t n = ::read(fd, into, length);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || blocking) return n;
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return n;
      blocking = true;
    }
  };
  std::size_t used = 0;
  out->resize(size_hint);
  for (;;) {
    if (used == out->size()) {
      // Full: one byte read onto the stack tells the end of the file from more content, so the
      // buffer grows only for content that is there.
      char probe = 0;
      const ssize_t n = read_some(&probe, 1);
      if (n < 0) return false;
      if (n == 0) break;
      if (used == max_size) return false;
      out->resize(std::min(max_size, out->size() < 4096 ? std::size_t{8192} : out->size() * 2));
      (*out)[used++] = probe;
      continue;
    }
    const ssize_t n = read_some(out->data() + used, out->size() - used);
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out->resize(used);
  return true;
}

}  // namespace

std::string join(std::string_view base, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out.append(base);
  if (!base.empty() && base.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string normalize(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> kept;  // names and ".." after the root, in order
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    i = end;
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();  // cancels the preceding normal name
      } else if (kept.empty() && absolute) {
        // ".." of the root is the root
      } else {
        kept.push_back(part);  // nothing left to cancel in a relative path
      }
      continue;
    }
    kept.push_back(part);
  }
  if (!absolute && kept.empty()) return std::string(1, '.');
  std::string out;
  if (absolute) out.push_back('/');
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(kept[k]);
  }
  return out;
}

bool is_directory(const std::string& path) {
  mode_t mode = 0;
  return stat_mode(path, &mode) && S_ISDIR(mode);
}

bool is_regular_file(const std::string& path) {
  mode_t mode = 0;
  return stat_mode(path, &mode) && S_ISREG(mode);
}

namespace {

/// What read_regular_file reads from `fd`, a descriptor it opened (closed here).
std::optional<std::string> read_opened(const Fd& fd, bool require_utf8, std::size_t max_size) {
  if (fd.get() < 0) return std::nullopt;
  // Decide on the descriptor, not the path, so a file swapped in after the check is never read.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A file larger than the limit is refused before anything is allocated or read (a sparse file
  // may report any size while occupying no disk).
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) return std::nullopt;
  // Regular files only from here on, which read_to_end reads blocking should a read say it would block.
  std::string content;
  try {
    if (!read_to_end(fd.get(), static_cast<std::size_t>(st.st_size), max_size, &content)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // larger than memory allows
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  if (require_utf8 && !text::is_valid_utf8(content)) return std::nullopt;
  return content;
}

// O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one.
// O_NOCTTY: opening a terminal device never makes it the controlling terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

struct Listed {
  std::size_t offset;
  std::size_t size;
  FileType type;
};

/// The whole listing of the directory open at `fd`: names packed into `names`, in listing order.
bool read_listing(int fd, std::string& names, std::vector<Listed>& entries) {
  const std::unique_ptr<char[]> batch(new (std::nothrow) char[detail::kBatchSize]);
  if (!batch) return false;
  for (;;) {
    const ssize_t n = detail::read_batch(fd, batch.get(), detail::kBatchSize);
    if (n < 0) return false;
    if (n == 0) break;
    std::size_t pos = 0;
    detail::Record record;
    while (detail::next_record(batch.get(), &pos, static_cast<std::size_t>(n), &record)) {
      FileType type;
      if (!detail::resolve_type(fd, record, &type)) continue;
      entries.push_back({names.size(), record.size, type});
      names.append(record.name, record.size);
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> read_regular_file(const std::string& path, bool require_utf8, std::size_t max_size) {
  if (!usable(path)) return std::nullopt;
  return read_opened(Fd(::open(path.c_str(), kReadFlags)), require_utf8, max_size);
}

bool read_directory_files(const std::string& path, const std::function<bool(std::string_view name)>& wanted,
                          const std::function<void(std::string_view name, std::optional<std::string>&& content)>& visit,
                          bool require_utf8, std::size_t max_size) {
  if (!usable(path)) return false;
  const Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  std::string names;
  std::vector<Listed> entries;
  if (!read_listing(fd.get(), names, entries)) return false;
  std::string name;
  for (const Listed& e : entries) {
    if (e.type != FileType::Regular) continue;
    name.assign(names, e.offset, e.size);
    if (!wanted(name)) continue;
    // Relative to the open directory: no path is looked up again.
    visit(name, read_opened(Fd(::openat(fd.get(), name.c_str(), kReadFlags)), require_utf8, max_size));
  }
  return true;
}

bool list_directory(const std::string& path, const std::function<void(std::string_view name, FileType type)>& visit) {
  if (!usable(path)) return false;
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;

  // Collect everything first: names packed into one buffer, so a listing that fails half-way
  // reports nothing and the callback runs with the directory already closed.
  std::string names;
  std::vector<Listed> entries;
  if (!read_listing(fd.get(), names, entries)) return false;
  fd.reset();  // released before the callbacks run

  const std::string_view all(names);
  for (const Listed& e : entries) visit(all.substr(e.offset, e.size), e.type);
  return true;
}

}  // namespace tessaly::utils::fs
