// What the two implementations of the platform layer share: which paths can name anything, and the
// bounded read loop of read_regular_file over the system's read call. Internal to src/utils/platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "utils/text/utf8.h"

namespace tessaly::utils::fs::detail {

/// Whether `path` can name anything: the empty path names nothing (it is not the working
/// directory), and a path with a NUL byte would be cut short by the system call.
inline bool usable(const std::string& path) noexcept { return !path.empty() && path.find('\0') == std::string::npos; }

/// Reads to the end into `out`, starting with room for `size_hint` bytes (at most `max_size`).
/// `read_some(into, length)` reads at most `length` bytes and returns how many, 0 at the end and a
/// negative number on an error. The size known at open time is only a first guess for the buffer.
/// False on a read error, and when the file holds more than `max_size` bytes: the buffer never grows
/// beyond `max_size`, however much the file grows while it is read.
template <typename ReadSome>
bool read_to_end(ReadSome read_some, std::size_t size_hint, std::size_t max_size, std::string* out) {
  std::size_t used = 0;
  out->resize(size_hint);
  for (;;) {
    if (used == out->size()) {
      // Full: one byte read onto the stack tells the end of the file from more content, so the
      // buffer grows only for content that is there.
      char probe = 0;
      const auto n = read_some(&probe, 1);
      if (n < 0) return false;
      if (n == 0) break;
      if (used == max_size) return false;
      out->resize(std::min(max_size, out->size() < 4096 ? std::size_t{8192} : out->size() * 2));
      (*out)[used++] = probe;
      continue;
    }
    const auto n = read_some(out->data() + used, out->size() - used);
    if (n < 0) return false;
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out->resize(used);
  return true;
}

/// The whole file through read_to_end, as read_regular_file gives it: nullopt on a read error, beyond
/// `max_size`, when memory runs out, and (with `require_utf8`) when the bytes are not valid UTF-8.
template <typename ReadSome>
std::optional<std::string> read_whole(ReadSome read_some, std::size_t size_hint, std::size_t max_size,
                                      bool require_utf8) {
  std::string content;
  try {
    if (!read_to_end(read_some, size_hint, max_size, &content)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // larger than memory allows
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  if (require_utf8 && !text::is_valid_utf8(content)) return std::nullopt;
  return content;
}

}  // namespace tessaly::utils::fs::detail
