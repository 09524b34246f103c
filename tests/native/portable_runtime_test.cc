// The portable runtime of the Linux module (cmake/portable.cmake): this test program is linked the way
// the portable module is, static libstdc++ and libgcc with every call of the wrapped glibc functions
// going to src/utils/platform/glibc_compat.cc, and checks that what the module relies on still works
// through the wrappers: the stat family and getdents64 as system calls, threads, locks and once-only
// calls by their oldest versions, thread_local destructors, exceptions (whose unwinder looks up frames
// with _dl_find_object) and dlsym.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fresh folder below the system's temporary folder, removed with what it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::getenv("TMPDIR") != nullptr ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/tessaly-runtime-XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` then holds the real name. On
    // failure the path is empty, which the tests assert against before they use the folder.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    // unlink removes a link itself and not its target. rmdir succeeds only on an empty folder, so
    // whatever a test creates here must go through write or link to be recorded.
    for (const std::string& name : made_) unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  // A copy would remove the same folder a second time, while the first object might still be using
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen(at(name).c_str(), "wb");
    // A failed ASSERT returns from this helper only, and the test goes on; the name is then not
    // recorded for removal.
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    made_.push_back(name);
  }
  void link(const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0);
    made_.push_back(name);
  }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

TEST(PortableRuntime, StatFamilyReadsFilesLinksDescriptorsAndFailures) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  folder.write("data", "hello");
  folder.link("link", "data");

  struct stat file {};
  ASSERT_EQ(stat(folder.at("link").c_str(), &file), 0);  // follows the link
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_size, 5);

  struct stat link {};
  ASSERT_EQ(lstat(folder.at("link").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(link.st_size, 4);  // the length of the target's name
  // A different inode shows that lstat described the link and not the file behind it.
  EXPECT_NE(link.st_ino, file.st_ino);

  const int fd = open(folder.at("data").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat opened {};
  EXPECT_EQ(fstat(fd, &opened), 0);
  close(fd);
  EXPECT_EQ(opened.st_ino, file.st_ino);
  EXPECT_EQ(opened.st_dev, file.st_dev);

  const int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  struct stat relative {};
  // The same relative name is read twice: with AT_SYMLINK_NOFOLLOW it is the link, with flags 0
  // the file behind it.
  EXPECT_EQ(fstatat(dir, "link", &relative, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISLNK(relative.st_mode));
  EXPECT_EQ(fstatat(dir, "link", &relative, 0), 0);
  EXPECT_EQ(relative.st_ino, file.st_ino);
  close(dir);

  struct stat missing {};
  // A successful call need not reset errno, so it is cleared first; a value left from earlier
  // could otherwise satisfy the check.
  errno = 0;
  EXPECT_EQ(stat(folder.at("missing").c_str(), &missing), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // "data" is a regular file, so looking for something below it fails with ENOTDIR and not ENOENT.
  EXPECT_EQ(lstat(folder.at("data/below").c_str(), &missing), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

TEST(PortableRuntime, Getdents64ListsEveryEntry) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::set<std::string> made = {"alpha", "beta", "gamma.json", "link"};
  folder.write("alpha", "a");
  folder.write("beta", "b");
  folder.write("gamma.json", "{}");
  folder.link("link", "alpha");

  const int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  std::set<std::string> seen;
  alignas(dirent64) char buffer[256];  // small, so that the listing takes several calls
  for (;;) {
    const ssize_t got = getdents64(dir, buffer, sizeof buffer);
    ASSERT_GE(got, 0) << "errno " << errno;
    // Zero marks the end of the folder; a full buffer only means that another call is needed.
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        seen.insert(name);
        EXPECT_EQ(entry->d_type, name == "link" ? DT_LNK : DT_REG) << name;
      }
      // Records vary in length with their names, so the next one starts d_reclen bytes further on.
      at += entry->d_reclen;
    }
  }
  close(dir);
  // Compared as sets, because the kernel promises no order for the entries.
  EXPECT_EQ(seen, made);
  errno = 0;
  EXPECT_EQ(getdents64(-1, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(PortableRuntime, ThreadsLocksOnceAndSharedCountsAgree) {
  constexpr int kThreads = 8, kRounds = 2000;
  std::shared_mutex lock;
  std::once_flag once;
  int onces = 0;
  long total = 0;
  auto shared = std::make_shared<int>(7);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread owns a copy of the pointer and copies it again every round, so the reference
    // count is changed from several threads at once.
    threads.emplace_back([&, copy = shared] {
      std::call_once(once, [&onces] { ++onces; });
      for (int r = 0; r < kRounds; ++r) {
        const std::shared_ptr<int> again = copy;
        {
          // The inner block ends this exclusive hold before the shared one is taken; a thread
          // asking for both at once could deadlock with itself.
          const std::unique_lock<std::shared_mutex> hold(lock);
          total += *again;
        }
        const std::shared_lock<std::shared_mutex> read(lock);
        // This thread has already added 7 at least once, so the total is positive whatever the
        // others have done.
        EXPECT_GT(total, 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(onces, 1);
  // 8 threads times 2000 rounds times 7 gives 112000; a lost update would make it smaller.
  EXPECT_EQ(total, long{kThreads} * kRounds * 7);
  // The threads' copies are gone once they are joined, which leaves the one held here.
  EXPECT_EQ(shared.use_count(), 1);
}

// What the thread_local objects below did, in order.
std::mutex events_lock;
std::vector<std::string> events;

// Destructors call this at thread exit, possibly on several threads at once, hence the lock. The
// tests read `events` without it, but only after joining the threads.
void note(const std::string& event) {
  const std::lock_guard<std::mutex> hold(events_lock);
  events.push_back(event);
}

struct Noted {
  std::string name;
  explicit Noted(std::string n) : name(std::move(n)) { note("make " + name); }
  ~Noted() { note("end " + name); }
};

// The object is made on a thread's first call, not when the thread starts.
Noted& late() {
  thread_local Noted object("late");
  return object;
}

// Its destructor makes another thread_local object, which is destroyed after it.
struct MakesLate {
  // The event is noted before late() is called, so "end makes-late" comes ahead of "make late".
  ~MakesLate() {
    note("end makes-late");
    (void)late();
  }
};

TEST(PortableRuntime, ThreadLocalDestructorsRunAtThreadExitLastMadeFirst) {
  events.clear();
  std::thread([] {
    // Declared first, so it is destroyed last of the three; its construction notes nothing.
    thread_local MakesLate makes_late;
    thread_local Noted first("first");
    (void)makes_late;
    (void)first.name;
    thread_local Noted second("second");
    (void)second.name;
  }).join();
  // "late" is made while the thread's destructors are already running, so its own destructor is
  // registered during that pass and must still be run by it.
  const std::vector<std::string> expected = {"make first",     "make second", "end second", "end first",
                                             "end makes-late", "make late",   "end late"};
  EXPECT_EQ(events, expected);

  // Each thread has its own objects, each destroyed once.
  events.clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      thread_local Noted mine("thread " + std::to_string(t));
      (void)mine.name;
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 4 threads with one "make" and one "end" each. The order between threads is open, so the events
  // are counted and not compared as a list.
  EXPECT_EQ(events.size(), 8U);
  for (int t = 0; t < 4; ++t) {
    const std::string name = "thread " + std::to_string(t);
    EXPECT_EQ(std::count(events.begin(), events.end(), "end " + name), 1) << name;
  }
}

TEST(PortableRuntime, ThreadLocalDestructorsOfTheThreadThatExitsRun) {
  // The statement runs in a child process, so std::exit ends only that one; the text is matched
  // against the child's stderr.
  EXPECT_EXIT(
      {
        struct Says {
          ~Says() { std::fputs("main thread object destroyed\n", stderr); }
        };
        thread_local Says says;
        (void)&says;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "main thread object destroyed");
}

// Kept out of line so that every level has a frame of its own to unwind: a depth of 16 makes 17
// nested calls.
[[gnu::noinline]] void throw_through(int depth) {
  if (depth == 0) throw std::runtime_error("from below");
  throw_through(depth - 1);
  std::fputs("", stderr);  // not a tail call
}

TEST(PortableRuntime, ExceptionsUnwindThroughFramesOnEveryThread) {
  const auto caught = [] {
    try {
      throw_through(16);
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    // Reached only if nothing was thrown; the comparison with "from below" then fails.
    return std::string("nothing");
  };
  EXPECT_EQ(caught(), "from below");
  std::string on_thread;
  // The join comes before `on_thread` is read, so the write on the other thread is complete and
  // visible.
  std::thread([&] { on_thread = caught(); }).join();
  EXPECT_EQ(on_thread, "from below");
}

TEST(PortableRuntime, DlsymFindsLoadedSymbolsOnly) {
  EXPECT_NE(dlsym(RTLD_DEFAULT, "malloc"), nullptr);
  // A wrapper that answered every lookup with some address would pass the line above but fail
  // here.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "tessaly_no_such_symbol"), nullptr);
}

}  // namespace
