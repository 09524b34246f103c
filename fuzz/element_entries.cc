// Differential fuzzer for the entries of element JSON files: the one-pass scanner must either refuse a
// text or give exactly what the tree walk gives, every kernel of it that runs here (byte by byte, SSE2,
// AVX2, NEON) the same answer, and every position must be ordered and inside the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "references/element_json_file_reference/entry_search.h"
#include "utils/text/utf8.h"

namespace ejr = tessaly::references::element_json_file_reference;

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "element_entries: %s (text of %zu bytes)\n", what, text.size());
  std::abort();
}

void check_positions(const std::vector<ejr::Entry>& entries, std::string_view text) {
  const std::size_t length = tessaly::utils::text::count_code_points(text);
  std::uint32_t last_candidate_end = 0;
  for (const ejr::Entry& e : entries) {
    if (!(e.name_start < e.name_end && e.value_start < e.value_end)) fail("empty or reversed token", text);
    if (e.name_end > length || e.value_end > length) fail("position beyond the text", text);
    // Entries come in document order: each candidate's members lie after the previous candidate's.
    const std::uint32_t first = std::min(e.name_start, e.value_start);
    if (first < last_candidate_end) fail("entries out of document order", text);
    last_candidate_end = std::max(e.name_end, e.value_end);
    if (e.name_full_text.empty() || e.name_full_text.front() != '"') fail("name token without its quote", text);
    if (e.value_full_text.empty() || e.value_full_text.front() != '"') fail("value token without its quote", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One parser for the whole run, as an element file keeps one for its lifetime.
  static TSParser* parser = [] {
    TSParser* p = ts_parser_new();
    ts_parser_set_language(p, ejr::json_language());
    return p;
  }();
  static std::mutex lock;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ejr::Entry> tree = ejr::find_entries_with_tree(parser, lock, text);
  const std::optional<std::vector<ejr::Entry>> fast = ejr::find_entries_fast(text);
  if (fast && *fast != tree) fail("fast path and tree walk differ", text);
  for (const auto kernel :
       {ejr::ScanKernel::kPortable, ejr::ScanKernel::kSse2, ejr::ScanKernel::kAvx2, ejr::ScanKernel::kNeon}) {
    if (ejr::scan_kernel_available(kernel) && ejr::find_entries_fast(text, kernel) != fast) {
      fail("the kernels of the fast path differ", text);
    }
  }
  if (fast && !tessaly::utils::text::is_valid_utf8(text)) fail("fast path accepted invalid UTF-8", text);
  check_positions(tree, text);
  // When the scanner refuses, find_entries is the tree walk itself; only its fast answer needs a look.
  if (fast && ejr::find_entries(parser, lock, text) != tree) fail("find_entries differs from the tree walk", text);
  return 0;
}
