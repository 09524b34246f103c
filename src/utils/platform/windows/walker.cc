// The walk on Windows. Every directory is opened by its whole path (the form without the MAX_PATH
// limit), so a directory whose handle had to be closed never needs it back: what it had left to list
// is in memory, and its subdirectories open by path.
#include <memory>
#include <string>
#include <vector>

#include "utils/platform/directory_reader.h"
#include "utils/platform/internal.h"
#include "utils/platform/walker.h"
#include "utils/platform/windows/files.h"

namespace tessaly::utils::fs {

class Walker::Impl {
 public:
  Impl(std::string_view root, ComponentFilter accept) : accept_(accept), path_(root) {}

  const WalkEntry* next() {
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
      std::string_view name;
      FileType type = FileType::Unknown;
      if (!take(frame, &name, &type)) {
        pop();
        continue;
      }
      path_.resize(frame.prefix);
      path_.append(name);
      const std::string_view path(path_);
      entry_ = WalkEntry{path, path.substr(frame.prefix), type, frames_.size()};
      descend_ = type == FileType::Directory;
      return &entry_;
    }
    return nullptr;
  }

 private:
  /// The rest of a directory's listing, read into memory when its handle had to be closed.
  struct Spill {
    std::string names;
    std::vector<std::pair<std::size_t, std::size_t>> entries;  // offset and size of each name
    std::vector<FileType> types;
    std::size_t next = 0;
  };
  struct Frame {
    std::unique_ptr<detail::DirectoryReader> reader;  // null once spilled
    std::unique_ptr<Spill> spill;
    std::size_t prefix = 0;  // length of the directory's path with its separator in path_
  };

  const WalkEntry* start() {
    if (!detail::usable(path_)) return nullptr;
    const std::string_view root(path_);
    if (accept_ != nullptr) {
      const std::size_t root_size = root_length(root);
      if (root_size > 0 && !accept_(root.substr(0, root_size))) return nullptr;
      std::size_t i = root_size;
      while (i < root.size()) {
        std::size_t end = i;
        while (end < root.size() && !is_separator(root[end])) ++end;
        if (end > i && !accept_(root.substr(i, end - i))) return nullptr;
        i = end + 1;
      }
    }
    const std::optional<FileType> type = detail::own_type(path_);
    if (!type) return nullptr;
    // The root's name: its last component, trailing separators aside; the root itself when it has none.
    std::size_t end = root.size();
    while (end > root_length(root) && is_separator(root[end - 1])) --end;
    const std::size_t slash = last_separator(root.substr(0, end));
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view name = end > begin ? root.substr(begin, end - begin) : root.substr(0, end);
    entry_ = WalkEntry{root, name, *type, 0};
    // A link as root is entered when it leads to a directory; opening it finds out.
    descend_ = *type == FileType::Directory || *type == FileType::Symlink;
    return &entry_;
  }

  // Goes into the directory that is the current entry (path_ holds its path).
  void enter() {
    make_room();
    std::unique_ptr<detail::DirectoryReader> reader = take_reader();
    // The root is followed when it is a link; below it a link in a directory's place is not entered.
    if (!reader->open(path_, frames_.empty())) {
      free_.push_back(std::move(reader));
      return;  // unreadable or vanished: the directory was yielded, its contents are dropped
    }
    if (!is_separator(path_.back())) path_.push_back(kSeparator);
    Frame frame;
    frame.reader = std::move(reader);
    frame.prefix = path_.size();
    frames_.push_back(std::move(frame));
    ++open_;
  }

  bool take(Frame& frame, std::string_view* name, FileType* type) {
    if (frame.spill) {
      Spill& spill = *frame.spill;
      if (spill.next == spill.entries.size()) return false;
      const auto [offset, size] = spill.entries[spill.next];
      *type = spill.types[spill.next++];
      *name = std::string_view(spill.names).substr(offset, size);
      return true;
    }
    // The end, or a read error that drops the rest of this directory.
    return frame.reader->next(accept_, name, type);
  }

  void pop() {
    Frame& frame = frames_.back();
    if (frame.reader) release(frame);
    frames_.pop_back();
    if (oldest_ > frames_.size()) oldest_ = frames_.size();
  }

  // Closes the oldest handle when the limit is reached, keeping what its directory has left.
  void make_room() {
    while (open_ >= kMaxOpenDirectories) {
      while (!frames_[oldest_].reader) ++oldest_;
      Frame& frame = frames_[oldest_++];
      auto spill = std::make_unique<Spill>();
      std::string_view name;
      FileType type;
      while (frame.reader->next(accept_, &name, &type)) {
        spill->entries.emplace_back(spill->names.size(), name.size());
        spill->types.push_back(type);
        spill->names.append(name);
      }
      frame.spill = std::move(spill);
      release(frame);
    }
  }

  void release(Frame& frame) {
    frame.reader->close();
    free_.push_back(std::move(frame.reader));
    --open_;
  }

  std::unique_ptr<detail::DirectoryReader> take_reader() {
    if (free_.empty()) return std::make_unique<detail::DirectoryReader>();
    std::unique_ptr<detail::DirectoryReader> reader = std::move(free_.back());
    free_.pop_back();
    return reader;
  }

  ComponentFilter accept_;
  std::string path_;  // the current entry's path; a directory's prefix stays in place while it is listed
  std::vector<Frame> frames_;
  std::vector<std::unique_ptr<detail::DirectoryReader>> free_;  // closed readers kept for their buffers
  std::size_t open_ = 0;                                        // handles held by frames
  std::size_t oldest_ = 0;                                      // no frame below this index holds a handle
  bool started_ = false;
  bool descend_ = false;
  WalkEntry entry_{};
};

Walker::Walker(std::string_view root, ComponentFilter accept) : impl_(std::make_unique<Impl>(root, accept)) {}

Walker::~Walker() = default;

const WalkEntry* Walker::next() { return impl_->next(); }

}  // namespace tessaly::utils::fs
