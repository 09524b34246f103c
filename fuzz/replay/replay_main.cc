// A driver for the fuzz targets where libFuzzer is missing (TESSALY_FUZZ_REPLAY: any compiler and any
// target, such as a cross build run under an emulator). Runs the target's LLVMFuzzerTestOneInput on every
// file named and every file below the folders named, and on -mutations=N variants of each: one to four
// edits apiece (a byte changed, inserted or removed, a piece removed or repeated elsewhere), drawn from a
// generator seeded with -seed=S and the input's number, so that a run can be repeated exactly. A broken
// property aborts inside the target, as it does under libFuzzer; a finished run prints what it ran.
//
//   fuzz_<name> [-mutations=N] [-seed=S] FILE|DIR ...
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Bytes that change how the inputs of these targets read: punctuation of JSON, JSON5 and URLs, escapes,
// white space, NUL, and UTF-8 lead, continuation and never-valid bytes.
constexpr std::array<char, 24> kTelling{'{',  '}', '[',    ']',    ':',    ',',    '"',    '\'',
                                        '\\', '/', '*',    '%',    '\n',   '\r',   ' ',    '\0',
                                        '-',  '0', '\x80', '\xBF', '\xC3', '\xE0', '\xF4', '\xFF'};

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// `input` with one to four random edits.
std::string mutate(std::string input, std::mt19937_64& random) {
  const auto below = [&random](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  const auto byte = [&] { return below(2) == 0 ? kTelling[below(kTelling.size())] : static_cast<char>(below(256)); };
  for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
    const std::size_t at = below(input.size() + 1);
    switch (below(5)) {
      case 0:
        if (at < input.size()) input[at] = byte();
        break;
      case 1: input.insert(at, 1, byte()); break;
      case 2:
        if (at < input.size()) input.erase(at, 1);
        break;
      case 3: input.erase(at, below(std::min<std::size_t>(input.size() - at, 64) + 1)); break;
      default: {
        const std::size_t length = below(std::min<std::size_t>(input.size() - at, 256) + 1);
        input.insert(below(input.size() + 1), input.substr(at, length));
      }
    }
  }
  return input;
}

bool read_file(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long mutations = 0;
  unsigned long long seed = 1;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("-mutations=")) {
      mutations = std::strtoul(argv[i] + 11, nullptr, 10);
    } else if (arg.starts_with("-seed=")) {
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    } else if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [-mutations=N] [-seed=S] FILE|DIR ...\n", argv[0]);
    return 2;
  }
  // In a fixed order, so that the input numbers (and so the mutations) do not depend on the file system.
  std::sort(files.begin(), files.end());
  unsigned long long runs = 0;
  for (std::size_t n = 0; n < files.size(); ++n) {
    std::string input;
    if (!read_file(files[n], input)) {
      std::fprintf(stderr, "replay: cannot read %s\n", files[n].c_str());
      return 1;
    }
    run(input);
    ++runs;
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ULL + n);
    for (unsigned long m = 0; m < mutations; ++m, ++runs) run(mutate(input, random));
  }
  std::printf("replay: %zu inputs, %llu runs, nothing found\n", files.size(), runs);
  return 0;
}
