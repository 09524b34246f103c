// The entry search of element JSON files alone: every file named on stdin (one path a line) is read into
// memory once, then `find_entry_views` runs over all of them, one call per file, `rounds` times after
// one round that warms up. Prints one line of tab-separated fields:
//   files  bytes  entries  fallbacks  median-ms  MB/s  ns-per-entry
// where a fallback is a file that the one-pass scanner refused (so the tree walk answered it), and MB/s
// counts the files' UTF-8 bytes (10^6 bytes per second) in the median round.
//   entry_scan [rounds] < paths.txt
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "references/element_json_file_reference/entry_search.h"

namespace ejr = tessaly::references::element_json_file_reference;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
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

  // Untimed: which files the scanner leaves to the tree.
  std::size_t fallbacks = 0;
  for (const std::string& text : texts) fallbacks += ejr::find_entries_fast(text).has_value() ? 0 : 1;

  std::size_t entries = 0;
  std::vector<double> samples;
  for (int r = 0; r <= rounds; ++r) {
    std::size_t found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& text : texts) found += ejr::find_entry_views(parser, lock, text).size();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (r > 0) samples.push_back(took.count());  // round 0 warms up
    entries = found;
  }
  ts_parser_delete(parser);

  std::ranges::sort(samples);
  const double ms = samples[samples.size() / 2];
  std::printf("%zu\t%zu\t%zu\t%zu\t%.2f\t%.0f\t%.1f\n", texts.size(), bytes, entries, fallbacks, ms,
              static_cast<double>(bytes) / 1e3 / ms, entries > 0 ? ms * 1e6 / static_cast<double>(entries) : 0.0);
  return 0;
}
