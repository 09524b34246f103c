// The entry search of element JSON files alone: every file named on stdin (one path a line) is read into
// memory once, then `find_entry_views` runs over all of them, one call per file, `rounds` times after
// one round that warms up; where the tree has several kernels of the fast path, each of them is timed
// the same way (`find_entry_views_fast` with that kernel, which leaves refused files unanswered). Prints
// one line of tab-separated fields per function timed:
//   name  files  bytes  entries  fallbacks  median-ms  MB/s  ns-per-entry
// where a fallback is a file that the fast path refused (so that the tree walk answered it), and MB/s
// counts the files' UTF-8 bytes (10^6 bytes per second) in the median round.
// A second argument times only the function of that name (for a profiler).
//   entry_scan [rounds [name]] < paths.txt
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "references/element_json_file_reference/entry_search.h"

namespace ejr = tessaly::references::element_json_file_reference;

namespace {

struct Measured {
  std::size_t entries = 0;
  double ms = 0;
};

// The median of `rounds` passes of `pass` (which gives the entries it found) after one to warm up.
Measured measure(int rounds, const std::function<std::size_t()>& pass) {
  Measured result;
  std::vector<double> samples;
  for (int r = 0; r <= rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    result.entries = pass();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (r > 0) samples.push_back(took.count());
  }
  std::ranges::sort(samples);
  result.ms = samples[samples.size() / 2];
  return result;
}

void print(const char* name, std::size_t files, std::size_t bytes, std::size_t fallbacks, const Measured& m) {
  std::printf("%s\t%zu\t%zu\t%zu\t%zu\t%.2f\t%.0f\t%.1f\n", name, files, bytes, m.entries, fallbacks, m.ms,
              static_cast<double>(bytes) / 1e3 / m.ms,
              m.entries > 0 ? m.ms * 1e6 / static_cast<double>(m.entries) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string only = argc > 2 ? argv[2] : "";
  const auto wanted = [&only](const char* name) { return only.empty() || only == name; };
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (std::string path; std::getline(std::cin, path);) {
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    if (!in || !in.seekg(0).read(text.data(), static_cast<std::streamsize>(text.size()))) {
      std::fprintf(stderr, "entry_scan: cannot read %s\n", path.c_str());
      return 1;
    }
    bytes += text.size();
    texts.push_back(std::move(text));
  }
  if (texts.empty()) {
    std::fprintf(stderr, "entry_scan: no files on stdin\n");
    return 1;
  }

  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, ejr::json_language());
  std::mutex lock;

  // Untimed: which files the fast path leaves to the tree.
  std::size_t fallbacks = 0;
  for (const std::string& text : texts) fallbacks += ejr::find_entries_fast(text).has_value() ? 0 : 1;

  if (wanted("find_entry_views")) {
    print("find_entry_views", texts.size(), bytes, fallbacks, measure(rounds, [&] {
            std::size_t found = 0;
            for (const std::string& text : texts) found += ejr::find_entry_views(parser, lock, text).size();
            return found;
          }));
  }
  ts_parser_delete(parser);

#if defined(TESSALY_BENCH_SCAN_KERNELS)
  const std::pair<const char*, ejr::ScanKernel> kernels[] = {
      {"portable kernel", ejr::ScanKernel::kPortable},
      {"SSE2 kernel", ejr::ScanKernel::kSse2},
      {"AVX2 kernel", ejr::ScanKernel::kAvx2},
#if defined(TESSALY_BENCH_NEON_KERNEL)
      {"NEON kernel", ejr::ScanKernel::kNeon},
#endif
  };
  for (const auto& [name, kernel] : kernels) {
    if (!ejr::scan_kernel_available(kernel) || !wanted(name)) continue;
    std::size_t refused = 0;
    for (const std::string& text : texts) refused += ejr::find_entry_views_fast(text, kernel).has_value() ? 0 : 1;
    print(name, texts.size(), bytes, refused, measure(rounds, [&] {
            std::size_t found = 0;
            for (const std::string& text : texts) {
              if (auto views = ejr::find_entry_views_fast(text, kernel)) found += views->size();
            }
            return found;
          }));
  }
#endif
  return 0;
}
