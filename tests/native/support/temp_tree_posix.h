// TempTree: a fresh directory for one test, with helpers to fill it, removed with everything in it
// when the object goes away (permissions restored first, trees deeper than PATH_MAX included).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tessaly::test {

/// Removes `root` and everything below it without recursion and without building long paths: the
/// descent goes through directory handles and climbs back through "..". Directories that cannot be
/// entered or changed are given mode 0700 first, so trees with locked-down modes are removed too.
inline bool remove_tree(const std::string& root) {
  const bool privileged = ::geteuid() == 0;
  const auto open_dir = [privileged](int at, const char* name) {
    int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && ::fchmodat(at, name, 0700, 0) == 0)
      fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && !privileged) ::fchmod(fd, 0700);  // entries can be unlinked only from a writable directory
    return fd;
  };
  int fd = open_dir(AT_FDCWD, root.c_str());
  if (fd < 0) return errno == ENOTDIR || errno == ELOOP ? ::unlink(root.c_str()) == 0 : errno == ENOENT;
  std::vector<std::string> below;  // names from root down to the directory `fd` is open on
  std::vector<char> batch(32 * 1024);
  for (;;) {
    // Unlink everything but directories; stop at the first directory and go into it.
    std::string subdir;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return false;
    }
    while (subdir.empty()) {
      const ssize_t n = ::getdents64(fd, batch.data(), batch.size());
      if (n < 0) {
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      for (ssize_t pos = 0; pos < n && subdir.empty();) {
        const auto* e = reinterpret_cast<const dirent64*>(batch.data() + pos);
        pos += e->d_reclen;
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        bool is_dir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
          struct stat st;
          is_dir = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_dir) {
          subdir = name;
        } else {
          ::unlinkat(fd, e->d_name, 0);
        }
      }
    }
    if (!subdir.empty()) {
      const int child = open_dir(fd, subdir.c_str());
      ::close(fd);
      if (child < 0) return false;
      fd = child;
      below.push_back(std::move(subdir));
      continue;
    }
    // `fd` is empty now: climb to its parent and remove it there.
    if (below.empty()) {
      ::close(fd);
      return ::rmdir(root.c_str()) == 0;
    }
    const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    if (parent < 0 || ::unlinkat(parent, below.back().c_str(), AT_REMOVEDIR) != 0) {
      if (parent >= 0) ::close(parent);
      return false;
    }
    below.pop_back();
    fd = parent;
  }
}

class TempTree {
 public:
  enum class Storage {
    Default,  ///< $TMPDIR, or /tmp when TMPDIR is unset, relative, or lies below a folder whose name
              ///< begins with "." (which the workspace walk would prune)
    Memory,   ///< /dev/shm when it is there and writable, else Default: for trees so large that a
              ///< disk-backed file system spends seconds creating and removing them
  };

  /// Makes a new directory, mode 0755 so that a process of another user can enter it.
  explicit TempTree(Storage storage = Storage::Default) {
    std::string base = "/tmp";
    if (const char* env = std::getenv("TMPDIR");
        env != nullptr && env[0] == '/' && std::string_view(env).find("/.") == std::string_view::npos)
      base = env;
    if (storage == Storage::Memory && ::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
    std::string templ = base + "/tessaly-test-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp in " << base << ": " << std::strerror(errno);
      return;
    }
    root_ = templ;
    ::chmod(root_.c_str(), 0755);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    if (!root_.empty() && !remove_tree(root_)) ADD_FAILURE() << "could not remove " << root_;
  }

  const std::string& root() const { return root_; }

  /// root() joined with `rel` ("" gives root() itself).
  std::string path(std::string_view rel) const { return rel.empty() ? root_ : root_ + "/" + std::string(rel); }

  /// Makes `rel` and every missing folder above it (mode 0755).
  void mkdirs(std::string_view rel) const {
    std::string p = root_;
    std::size_t i = 0;
    while (i < rel.size()) {
      std::size_t end = rel.find('/', i);
      if (end == std::string_view::npos) end = rel.size();
      if (end > i) {
        p += "/";
        p.append(rel.substr(i, end - i));
        if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
          ADD_FAILURE() << "mkdir " << p << ": " << std::strerror(errno);
      }
      i = end + 1;
    }
  }

  /// Writes `content` to `rel`, making the folders above it.
  void write(std::string_view rel, std::string_view content) const {
    make_parent(rel);
    const std::string p = path(rel);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      ADD_FAILURE() << "create " << p << ": " << std::strerror(errno);
      return;
    }
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ADD_FAILURE() << "write " << p << ": " << std::strerror(errno);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  /// Makes `rel` a symbolic link whose text is `target`.
  void symlink(std::string_view target, std::string_view rel) const {
    make_parent(rel);
    const std::string p = path(rel);
    if (::symlink(std::string(target).c_str(), p.c_str()) != 0)
      ADD_FAILURE() << "symlink " << p << ": " << std::strerror(errno);
  }

  void mkfifo(std::string_view rel) const {
    make_parent(rel);
    const std::string p = path(rel);
    if (::mkfifo(p.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << p << ": " << std::strerror(errno);
  }

  /// Binds a Unix socket at `rel` and closes it again, leaving the socket file behind.
  void socket(std::string_view rel) const {
    make_parent(rel);
    const std::string p = path(rel);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (p.size() >= sizeof addr.sun_path) {
      ADD_FAILURE() << "socket path too long: " << p;
      return;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
      ADD_FAILURE() << "bind " << p << ": " << std::strerror(errno);
    if (fd >= 0) ::close(fd);
  }

  void chmod(std::string_view rel, mode_t mode) const {
    const std::string p = path(rel);
    if (::chmod(p.c_str(), mode) != 0) ADD_FAILURE() << "chmod " << p << ": " << std::strerror(errno);
  }

  void remove(std::string_view rel) const {
    if (!remove_tree(path(rel))) ADD_FAILURE() << "remove " << path(rel);
  }

 private:
  void make_parent(std::string_view rel) const {
    const std::size_t slash = rel.rfind('/');
    if (slash != std::string_view::npos) mkdirs(rel.substr(0, slash));
  }

  std::string root_;
};

/// Number of descriptors this process has open right now (the one used to count excluded).
inline int open_descriptor_count() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count - 1;
}

}  // namespace tessaly::test
