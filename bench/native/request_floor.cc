// The native part of a request's floor: what any implementation must spend below JavaScript to answer
// the typical request for the element folders it reaches. Every folder named on stdin (one path a line,
// in the order the request reaches them, as often as it does) is listed with getdents64; each regular
// file whose extension is exactly "json" is opened, read whole into one reused buffer and closed, and
// its entries are found by the one-pass scanner (which also checks that the text is UTF-8). The walk
// down to those folders is timed apart (bench/c/walk.c). Prints one line of tab-separated fields:
//   files  bytes  entries  median-ms  list-and-read-ms  scan-ms
// the median of `rounds` rounds after one that warms up; list-and-read-ms and scan-ms are the parts of
// the median round (the clock read around each file's scan).
//   request_floor [rounds] < folders.txt
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "references/element_json_file_reference/entry_search.h"

namespace ejr = tessaly::references::element_json_file_reference;

namespace {

struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

struct Round {
  std::size_t files = 0, bytes = 0, entries = 0;
  double ms = 0, scan_ms = 0;
};

using Clock = std::chrono::steady_clock;

bool is_json(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "json";
}

/// Reads the file `name` of the folder open at `folder` into `text`; false when it cannot be read.
bool read_file(int folder, const char* name, std::string& text) {
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  text.clear();
  std::size_t used = 0;
  for (;;) {
    if (text.size() < used + 65536) text.resize(std::max<std::size_t>(used + 65536, text.size() * 2));
    const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(used);
  return true;
}

Round pass(const std::vector<std::string>& folders) {
  Round round;
  std::string text;
  char buffer[32768];
  std::chrono::duration<double, std::milli> scanning{0};
  const auto start = Clock::now();
  for (const std::string& folder : folders) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    for (;;) {
      const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += d->d_reclen;
        if (d->d_type != DT_REG || !is_json(d->d_name)) continue;
        if (!read_file(fd, d->d_name, text)) continue;
        const auto scan_start = Clock::now();
        const auto views = ejr::find_entry_views_fast(text);
        scanning += Clock::now() - scan_start;
        ++round.files;
        round.bytes += text.size();
        if (views) round.entries += views->size();
      }
    }
    close(fd);
  }
  round.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  round.scan_ms = scanning.count();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<std::string> folders;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty()) folders.push_back(line);
  }
  if (folders.empty()) {
    std::fprintf(stderr, "request_floor: no folders on stdin\n");
    return 1;
  }
  std::vector<Round> seen;
  for (int r = 0; r <= rounds; ++r) {
    Round round = pass(folders);
    if (r > 0) seen.push_back(round);
  }
  std::ranges::sort(seen, {}, &Round::ms);
  const Round& m = seen[seen.size() / 2];
  std::printf("%zu\t%zu\t%zu\t%.3f\t%.3f\t%.3f\n", m.files, m.bytes, m.entries, m.ms, m.ms - m.scan_ms, m.scan_ms);
  return 0;
}
