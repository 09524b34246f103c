#include "utils/url/percent_encode.h"

namespace tessaly::utils::url {

void percent_encode(std::string& out, std::string_view bytes, const ByteSet& set) {
  // Runs of bytes outside the set are copied in one append each.
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!set.contains(b)) continue;
    out.append(bytes.data() + run, i - run);
    percent_encode_byte(out, b, set);
    run = i + 1;
  }
  out.append(bytes.data() + run, bytes.size() - run);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    // If byte is "%" and the next two bytes are ASCII hex digits, append the byte they denote and skip
    // them; otherwise append byte.
    if (c == '%' && i + 2 < input.size()) {
      const int hi = hex_digit_value(static_cast<unsigned char>(input[i + 1]));
      const int lo = hex_digit_value(static_cast<unsigned char>(input[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace tessaly::utils::url
