#include "utils/platform/parallel_walk.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "utils/platform/directory_reader.h"

namespace tessaly::utils::fs {

namespace {

struct Node;

/// One accepted entry of a listed directory.
struct Item {
  std::size_t offset;  // of the name (or, in a subtree node, the path below the node) in Node::names
  std::size_t size;
  std::size_t depth;  // 0 for the node's own entries; deeper entries only in a subtree node
  FileType type;
  bool kept;    // to be visited
  Node* child;  // the listing of this directory, when it was opened
};

/// A directory's listing. A subtree node holds its whole subtree instead, in walk order, with paths
/// relative to the directory: it was walked by one thread because its paths are too long to be opened
/// by path (POSIX systems only).
struct Node {
  std::string names;
  std::vector<Item> items;
  bool subtree = false;
};

struct Task {
  Node* node;
  std::string path;
  bool root;
};

/// State shared by the threads of one walk.
class Listing {
 public:
  Listing(ComponentFilter accept, EntryFilter keep) : accept_(accept), keep_(keep) {}

  /// Queues the tasks at once, waking as many idle threads as there are tasks.
  void push(std::vector<Task>& tasks) {
    if (tasks.empty()) return;
    std::size_t wake;
    {
      std::lock_guard lock(mutex_);
      for (Task& task : tasks) tasks_.push_back(std::move(task));
      pending_ += tasks.size();
      wake = std::min(idle_, tasks.size());
    }
    tasks.clear();
    for (std::size_t i = 0; i < wake; ++i) ready_.notify_one();
  }

  /// Runs tasks until none is left anywhere, or until a thread has failed. Nodes are made in `arena`.
  void work(std::deque<Node>& arena) {
    std::vector<Task> children;
    try {
      detail::DirectoryReader reader;
      for (;;) {
        Task task;
        {
          std::unique_lock lock(mutex_);
          if (tasks_.empty() && pending_ > 0 && !failure_) {
            ++idle_;
            ready_.wait(lock, [this] { return !tasks_.empty() || pending_ == 0 || failure_; });
            --idle_;
          }
          if (failure_ || tasks_.empty()) return;
          task = std::move(tasks_.back());
          tasks_.pop_back();
        }
        list(task, reader, arena, children);
        push(children);
        bool done;
        {
          std::lock_guard lock(mutex_);
          done = --pending_ == 0;
        }
        if (done) ready_.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      ready_.notify_all();
    }
  }

  std::exception_ptr failure() const { return failure_; }

 private:
  void list(const Task& task, detail::DirectoryReader& reader, std::deque<Node>& arena, std::vector<Task>& children);
  void walk_subtree(detail::DirectoryReader& reader, std::string path, Node* node);

  bool keeps(std::string_view name, FileType type) const { return keep_ == nullptr || keep_(name, type); }

  ComponentFilter accept_;
  EntryFilter keep_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Task> tasks_;  // taken last in, first out: the walk stays near depth first
  std::size_t pending_ = 0;  // tasks queued or being listed
  std::size_t idle_ = 0;     // threads waiting for a task
  std::exception_ptr failure_;
};

/// Lists one directory into its node and queues its subdirectories.
void Listing::list(const Task& task, detail::DirectoryReader& reader, std::deque<Node>& arena,
                   std::vector<Task>& children) {
  // The root is entered through a link; below it, a directory replaced by a link since it was listed is
  // not entered.
  if (!reader.open(task.path, task.root)) return;  // unreadable or vanished: its contents are dropped
  struct Closer {
    detail::DirectoryReader& reader;
    ~Closer() { reader.close(); }
  } closer{reader};

  Node& node = *task.node;
  std::vector<std::size_t> long_dirs;  // items whose paths cannot be opened by path
  std::string_view name;
  FileType type;
  // The end, or a read error that drops the rest of this directory, ends the loop.
  while (reader.next(accept_, &name, &type)) {
    node.items.push_back({node.names.size(), name.size(), 0, type, keeps(name, type), nullptr});
    node.names.append(name);
    if (type == FileType::Directory) long_dirs.push_back(node.items.size() - 1);
  }

  const bool separated = is_separator(task.path.back());
  const std::size_t prefix = task.path.size() + (separated ? 0 : 1);
  const auto child_path = [&](const Item& item) {
    std::string path = task.path;
    if (!separated) path.push_back(kSeparator);
    path.append(node.names, item.offset, item.size);
    return path;
  };
  std::erase_if(long_dirs, [&](std::size_t index) {
    Item& item = node.items[index];
    if (!detail::DirectoryReader::opens_by_path(prefix + item.size)) return false;
    item.child = &arena.emplace_back();
    children.push_back(Task{item.child, child_path(item), false});
    return true;
  });
  for (const std::size_t index : long_dirs) {
    Item& item = node.items[index];
    item.child = &arena.emplace_back();
    walk_subtree(reader, child_path(item), item.child);
  }
}

/// Walks the directory `path`, an entry of the directory open in `reader`, into the subtree node `node`.
void Listing::walk_subtree(detail::DirectoryReader& reader, std::string path, Node* node) {
  const std::size_t name_offset = last_separator(path) + 1;
  const std::size_t prefix = path.size() + 1;
  node->subtree = true;
  reader.walk_below(std::string_view(path).substr(name_offset), path, accept_, [&](const WalkEntry& entry) {
    const std::string_view below = entry.path.substr(prefix);
    node->items.push_back(
        {node->names.size(), below.size(), entry.depth - 1, entry.type, keeps(entry.name, entry.type), nullptr});
    node->names.append(below);
  });
}

/// Calls `visit` for the root's listing in walk order. `path` holds the root's path.
void visit_tree(const Node* root, std::string path, const std::function<void(const WalkEntry&)>& visit) {
  struct Frame {
    const Node* node;
    std::size_t next;
    std::size_t prefix;
  };
  std::vector<Frame> frames;
  if (!is_separator(path.back())) path.push_back(kSeparator);
  frames.push_back({root, 0, path.size()});
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next == frame.node->items.size()) {
      frames.pop_back();
      continue;
    }
    const Item& item = frame.node->items[frame.next++];
    const bool descend = item.child != nullptr && !item.child->items.empty();
    if (!item.kept && !descend) continue;
    path.resize(frame.prefix);
    path.append(frame.node->names, item.offset, item.size);
    const std::string_view whole(path);
    std::string_view name = whole.substr(frame.prefix);
    if (frame.node->subtree) name = name.substr(last_separator(name) + 1);
    const std::size_t depth = frames.size() + item.depth;
    if (item.kept) visit(WalkEntry{whole, name, item.type, depth});
    if (descend) {
      path.push_back(kSeparator);
      frames.push_back({item.child, 0, path.size()});
    }
  }
}

}  // namespace

unsigned walk_threads_for(const char* pool_size, unsigned hardware) noexcept {
  // The host's thread-pool size, when it sets one: a whole number from 1 on, as the pool takes it.
  unsigned asked = 0;
  if (pool_size != nullptr && *pool_size != '\0') {
    unsigned long value = 0;
    const char* c = pool_size;
    for (; *c >= '0' && *c <= '9'; ++c)
      value = std::min<unsigned long>(value * 10 + static_cast<unsigned>(*c - '0'), 1000);
    if (*c == '\0' && value > 0) asked = static_cast<unsigned>(std::min<unsigned long>(value, kMaxWalkThreads));
  }
  return std::clamp(asked > 0 ? asked : hardware, 1u, kMaxWalkThreads);
}

unsigned default_walk_threads() noexcept {
  static const unsigned threads =
      walk_threads_for(std::getenv("UV_THREADPOOL_SIZE"), std::thread::hardware_concurrency());
  return threads;
}

void parallel_walk(std::string_view root, ComponentFilter accept, unsigned threads,
                   const std::function<void(const WalkEntry&)>& visit, EntryFilter keep) {
  // The root entry, its filtering and its type come from the sequential walker itself.
  Walker first(root, accept);
  const WalkEntry* entry = first.next();
  if (entry == nullptr) return;
  const WalkEntry top = *entry;
  if (keep == nullptr || keep(top.name, top.type)) visit(top);
  if (top.type != FileType::Directory && top.type != FileType::Symlink) return;

  // Every thread makes the nodes of the directories it lists in an arena of its own; all are freed
  // together at the end, without recursion.
  const unsigned count = std::max(threads, 1u);
  std::vector<std::deque<Node>> arenas(count);
  Listing listing(accept, keep);
  Node* node = &arenas[0].emplace_back();
  std::vector<Task> start;
  start.push_back(Task{node, std::string(top.path), true});
  listing.push(start);
  std::vector<std::thread> helpers;
  helpers.reserve(count - 1);
  for (unsigned i = 1; i < count; ++i) {
    try {
      helpers.emplace_back([&listing, &arena = arenas[i]] { listing.work(arena); });
    } catch (...) {
      break;  // the threads started so far share the work
    }
  }
  listing.work(arenas[0]);
  for (std::thread& helper : helpers) helper.join();
  if (const std::exception_ptr failure = listing.failure()) std::rethrow_exception(failure);
  visit_tree(node, std::string(top.path), visit);
}

}  // namespace tessaly::utils::fs
