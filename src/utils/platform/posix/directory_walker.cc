#include "utils/platform/posix/directory_walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "utils/platform/posix/dirents.h"

namespace tessaly::utils::fs::detail {

DirectoryWalker::DirectoryWalker(std::string_view root, ComponentFilter accept) : accept_(accept), path_(root) {}

DirectoryWalker::DirectoryWalker(int directory, std::string_view path, ComponentFilter accept)
    : accept_(accept), path_(path), started_(true), follow_root_(false) {
  if (directory < 0) return;
  if (path_.empty() || path_.back() != '/') path_.push_back('/');
  Frame frame;
  frame.fd = directory;
  try {
    frame.slot = acquire_slot();
  } catch (...) {
    ::close(directory);  // the destructor does not run for a constructor that throws
    throw;
  }
  frame.prefix = path_.size();
  frames_.push_back(std::move(frame));
  ++open_;
}

DirectoryWalker::~DirectoryWalker() {
  for (Frame& frame : frames_)
    if (frame.fd >= 0) ::close(frame.fd);
}

const WalkEntry* DirectoryWalker::next() {
  if (!started_) {
    started_ = true;
    return start();
  }
  if (descend_) {
    descend_ = false;
    enter();
  }
  while (!frames_.empty()) {
    Frame& frame = frames_.back();
    const char* name = nullptr;
    std::size_t size = 0;
    FileType type = FileType::Unknown;
    if (!take(frame, &name, &size, &type)) {
      pop();
      continue;
    }
    path_.resize(frame.prefix);
    path_.append(name, size);
    const std::string_view path(path_);
    entry_ = WalkEntry{path, path.substr(frame.prefix), type, frames_.size()};
    descend_ = type == FileType::Directory;
    return &entry_;
  }
  return nullptr;
}

const WalkEntry* DirectoryWalker::start() {
  // An empty root is not the working directory; a NUL byte would cut the root short.
  if (path_.empty() || path_.find('\0') != std::string::npos) return nullptr;
  const std::string_view root(path_);
  if (accept_ != nullptr) {
    if (root.front() == '/' && !accept_("/")) return nullptr;
    std::size_t i = 0;
    while (i < root.size()) {
      std::size_t end = root.find('/', i);
      if (end == std::string_view::npos) end = root.size();
      if (end > i && !accept_(root.substr(i, end - i))) return nullptr;
      i = end + 1;
    }
  }
  struct stat st;
  if (::lstat(path_.c_str(), &st) != 0) return nullptr;
  const FileType type = from_mode(st.st_mode);

  // The root's name: its last component, trailing separators aside; "/" when there is none.
  std::size_t end = root.find_last_not_of('/');
  std::string_view name;
  if (end == std::string_view::npos) {
    name = root.substr(0, 1);
  } else {
    const std::size_t slash = root.rfind('/', end);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    name = root.substr(begin, end + 1 - begin);
  }
  entry_ = WalkEntry{root, name, type, 0};
  // A link as root is entered when it leads to a directory; open() finds out.
  descend_ = type == FileType::Directory || type == FileType::Symlink;
  return &entry_;
}

// Goes into the directory that is the current entry (path_ holds its path).
void DirectoryWalker::enter() {
  make_room();
  int fd;
  if (frames_.empty()) {
    fd = ::open(path_.c_str(), kDirectoryFlags);  // the root: a link is followed
  } else {
    const Frame& parent = frames_.back();
    // O_NOFOLLOW: should the entry have been replaced by a link since it was listed, it is not entered.
    fd = parent.fd >= 0 ? ::openat(parent.fd, path_.c_str() + parent.prefix, kDirectoryFlags | O_NOFOLLOW)
                        : ::open(path_.c_str(), kDirectoryFlags | O_NOFOLLOW);
  }
  if (fd < 0) return;  // unreadable or vanished: the directory was yielded, its contents are dropped
  const int slot = acquire_slot();
  if (path_.back() != '/') path_.push_back('/');
  Frame frame;
  frame.fd = fd;
  frame.slot = slot;
  frame.prefix = path_.size();
  frames_.push_back(std::move(frame));
  ++open_;
}

// The next accepted entry of `frame`, from its handle or from memory. false when it has no more.
bool DirectoryWalker::take(Frame& frame, const char** name, std::size_t* size, FileType* type) {
  if (frame.spill) {
    Spill& spill = *frame.spill;
    if (spill.next == spill.entries.size()) return false;
    const Buffered& entry = spill.entries[spill.next++];
    if (entry.type == FileType::Directory) {
      --spill.pending_dirs;
      if (frame.fd < 0) --spilled_pending_dirs_;
    }
    *name = spill.names.data() + entry.offset;
    *size = entry.size;
    *type = entry.type;
    return true;
  }
  char* batch = slots_[static_cast<std::size_t>(frame.slot)].get();
  for (;;) {
    Record record;
    while (next_record(batch, &frame.pos, frame.end, &record)) {
      if (accept_ != nullptr && !accept_(std::string_view(record.name, record.size))) continue;
      if (!resolve_type(frame.fd, record, type)) continue;
      *name = record.name;
      *size = record.size;
      return true;
    }
    const ssize_t n = read_batch(frame.fd, batch, kBatchSize);
    if (n <= 0) return false;  // the end, or a read error that drops the rest of this directory
    frame.pos = 0;
    frame.end = static_cast<std::size_t>(n);
  }
}

// Leaves the finished top directory.
void DirectoryWalker::pop() {
  const std::size_t index = frames_.size() - 1;
  // A directory above whose handle was closed still has subdirectories to enter (or an ancestor of
  // it has): get its handle back through "..", while the child's handle is still open.
  if (index > 0 && frames_[index - 1].fd < 0 && spilled_pending_dirs_ > 0) reopen(index - 1);
  close_handle(frames_[index]);
  frames_.pop_back();
  oldest_ = std::min(oldest_, frames_.size());
}

// Gives frames_[index], spilled and without a handle, its handle back. Its child frames_[index + 1]
// is the top frame. On failure the frame stays without one and its subdirectories are tried by path.
void DirectoryWalker::reopen(std::size_t index) {
  Frame& frame = frames_[index];
  const Spill& spill = *frame.spill;
  if (!spill.identity_known) return;
  const auto same = [&spill](int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == spill.dev && st.st_ino == spill.ino;
  };
  make_room();
  int fd = -1;
  const Frame& child = frames_[index + 1];
  if (child.fd >= 0) {
    fd = ::openat(child.fd, "..", kDirectoryFlags);
    if (fd >= 0 && !same(fd)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    // By path: works while the path is shorter than PATH_MAX and nothing was moved.
    path_.resize(frame.prefix);
    fd = ::open(path_.c_str(), index == 0 && follow_root_ ? kDirectoryFlags : kDirectoryFlags | O_NOFOLLOW);
    if (fd >= 0 && !same(fd)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return;
  frame.fd = fd;
  ++open_;
  spilled_pending_dirs_ -= spill.pending_dirs;
  oldest_ = std::min(oldest_, index);
}

// Closes the oldest handle when the limit is reached, keeping what its directory has left.
void DirectoryWalker::make_room() {
  while (open_ >= kMaxOpenDirectories) {
    while (frames_[oldest_].fd < 0) ++oldest_;
    spill(oldest_);
    ++oldest_;
  }
}

void DirectoryWalker::spill(std::size_t index) {
  Frame& frame = frames_[index];
  if (!frame.spill) {
    auto spill = std::make_unique<Spill>();
    struct stat st;
    if (::fstat(frame.fd, &st) == 0) {
      spill->identity_known = true;
      spill->dev = st.st_dev;
      spill->ino = st.st_ino;
    }
    char* batch = slots_[static_cast<std::size_t>(frame.slot)].get();
    for (;;) {
      Record record;
      while (next_record(batch, &frame.pos, frame.end, &record)) {
        if (accept_ != nullptr && !accept_(std::string_view(record.name, record.size))) continue;
        FileType type;
        if (!resolve_type(frame.fd, record, &type)) continue;
        spill->entries.push_back({spill->names.size(), static_cast<std::uint16_t>(record.size), type});
        spill->names.append(record.name, record.size);
        if (type == FileType::Directory) ++spill->pending_dirs;
      }
      const ssize_t n = read_batch(frame.fd, batch, kBatchSize);
      if (n <= 0) break;
      frame.pos = 0;
      frame.end = static_cast<std::size_t>(n);
    }
    slot_used_[static_cast<std::size_t>(frame.slot)] = false;
    frame.slot = -1;
    frame.spill = std::move(spill);
  }
  spilled_pending_dirs_ += frame.spill->pending_dirs;
  close_handle(frame);
}

void DirectoryWalker::close_handle(Frame& frame) {
  if (frame.fd >= 0) {
    ::close(frame.fd);
    frame.fd = -1;
    --open_;
  }
  if (frame.slot >= 0) {
    slot_used_[static_cast<std::size_t>(frame.slot)] = false;
    frame.slot = -1;
  }
}

// A free batch buffer. Frames listing from a handle hold one each, so at most
// kMaxOpenDirectories are ever in use.
int DirectoryWalker::acquire_slot() {
  std::size_t i = 0;
  while (slot_used_[i]) ++i;
  if (!slots_[i]) slots_[i].reset(new char[kBatchSize]);
  slot_used_[i] = true;
  return static_cast<int>(i);
}

}  // namespace tessaly::utils::fs::detail

namespace tessaly::utils::fs {

class Walker::Impl : public detail::DirectoryWalker {
 public:
  using DirectoryWalker::DirectoryWalker;
};

Walker::Walker(std::string_view root, ComponentFilter accept) : impl_(std::make_unique<Impl>(root, accept)) {}

Walker::~Walker() = default;

const WalkEntry* Walker::next() { return impl_->next(); }

}  // namespace tessaly::utils::fs
