#include "utils/url/percent_encode.h"

namespace tessaly::utils::url {

void percent_encode(std::string& out, std::string_view bytes, const ByteSet& set) {
  for (char c : bytes) percent_encode_byte(out, static_cast<unsigned char>(c), set);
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
