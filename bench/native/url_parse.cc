// ns per url::parse for each group of URLs given on stdin: a line "# name" starts a group, every other
// line is a URL. Prints "name<TAB>ns per parse<TAB>host of the first URL" per group, the median of
// `rounds` rounds of `calls` parses cycling through the group.
//   url_parse [calls] [rounds] < urls.txt
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "utils/url/url.h"

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("# ")) {
      groups.push_back({line.substr(2), {}});
    } else if (!line.empty() && !groups.empty()) {
      groups.back().second.push_back(line);
    }
  }
  std::size_t sink = 0;
  for (const auto& [name, urls] : groups) {
    std::vector<double> samples;
    for (int r = 0; r <= rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < calls; ++i) {
        const auto url = tessaly::utils::url::parse(urls[static_cast<std::size_t>(i) % urls.size()]);
        sink += url ? url->host().size() : 1;
      }
      const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      if (r > 0) samples.push_back(took.count() / static_cast<double>(calls));  // round 0 warms up
    }
    std::ranges::sort(samples);
    const auto first = tessaly::utils::url::parse(urls.front());
    std::printf("%s\t%.1f\t%s\n", name.c_str(), samples[samples.size() / 2],
                first ? std::string(first->host()).c_str() : "(failure)");
  }
  return sink == 42 ? 1 : 0;
}
