#include "utils/url/host.h"

#include "utils/text/utf8.h"
#include "utils/url/idna.h"
#include "utils/url/percent_encode.h"

namespace tessaly::utils::url {
namespace {

constexpr int kEof = -1;

// https://url.spec.whatwg.org/#forbidden-host-code-point
// U+0000, tab, LF, CR, space, #, /, :, <, >, ?, @, [, \, ], ^ and |.
constexpr ByteSet kForbiddenHostSet = ByteSet{}.with(std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17));

// https://url.spec.whatwg.org/#forbidden-domain-code-point
// The forbidden host code points, the C0 controls, % and U+007F.
constexpr ByteSet kForbiddenDomainSet = kForbiddenHostSet.with_range(0x00, 0x1F).with("%\x7F");

bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

// https://url.spec.whatwg.org/#ipv4-number-parser
// Values at or above 2^32 are saturated to 2^32: no IPv4 part can be that large, and saturation keeps
// long digit strings from overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
  constexpr std::uint64_t kCap = std::uint64_t{1} << 32;
  // If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // Let R be 10.
  unsigned radix = 10;
  // If input contains at least two code points and the first two are "0x" or "0X", remove them and set
  // R to 16.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // Otherwise, if input contains at least two code points and the first is "0", remove it and set R
    // to 8.
    input.remove_prefix(1);
    radix = 8;
  }
  // If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // If input contains a code point that is not a radix-R digit, then return failure.
  std::uint64_t value = 0;
  for (char ch : input) {
    const int digit = hex_digit_value(static_cast<unsigned char>(ch));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    // Let output be the mathematical integer value that is represented by input in radix-R notation.
    value = value * radix + static_cast<unsigned>(digit);
    if (value > kCap) value = kCap;
  }
  return value;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<Host> parse_opaque_host(std::string_view input) {
  // If input contains a forbidden host code point, host-invalid-code-point validation error, return
  // failure.
  for (char c : input) {
    if (kForbiddenHostSet.contains(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // Return the result of running UTF-8 percent-encode on input using the C0 control percent-encode set.
  Host host{input.empty() ? HostType::Empty : HostType::Opaque, {}};
  host.serialized.reserve(input.size());
  percent_encode(host.serialized, input, kC0ControlSet);
  return host;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    // If beStrict is false and domain is an ASCII string, the result is domain, ASCII lowercased.
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    // Let result be the result of running UTS #46 ToASCII with domain and the options above.
    auto converted = uts46_to_ascii(domain);
    if (!converted) return std::nullopt;
    result = std::move(*converted);
  }
  // If result is the empty string, domain-to-ASCII validation error, return failure.
  if (result.empty()) return std::nullopt;
  // If asciiDomain contains a forbidden domain code point, domain-invalid-code-point validation error,
  // return failure.
  for (char c : result) {
    if (kForbiddenDomainSet.contains(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

bool ends_in_a_number(std::string_view domain) noexcept {
  // Let parts be the result of strictly splitting input on U+002E (.).
  // If the last item in parts is the empty string: if parts's size is 1, return false; otherwise remove
  // the last item from parts.
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  // Let last be the last item in parts.
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // If last is non-empty and contains only ASCII digits, then return true.
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  // If parsing last as an IPv4 number does not return failure, then return true.
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept {
  // Let parts be the result of strictly splitting input on U+002E (.).
  // If the last item in parts is the empty string and parts's size is greater than 1, remove it.
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // If parts's size is greater than 4, validation error, return failure.
    if (count == 4) return std::nullopt;
    // For each part of parts: let result be the result of parsing part; if result is failure, return
    // failure; append result[0] to numbers.
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // If any item in numbers is greater than 255 other than the last, return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // If the last item in numbers is greater than or equal to 256^(5 − numbers's size), return failure.
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  // Let ipv4 be the last item in numbers; for each remaining n at index counter, add
  // n × 256^(3 − counter) to ipv4.
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) noexcept {
  const std::size_t n = input.size();
  const auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : kEof; };
  // Let address be a new IPv6 address whose pieces are all 0; pieceIndex 0; compress null; pointer 0.
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // If c is U+003A (:): if remaining does not start with ":", return failure; increase pointer by 2;
  // increase pieceIndex by 1 and set compress to pieceIndex.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece_index;
  }
  // While c is not the EOF code point:
  while (at(pointer) != kEof) {
    // If pieceIndex is 8, return failure.
    if (piece_index == 8) return std::nullopt;
    // If c is ":": if compress is non-null, return failure; increase pointer and pieceIndex by 1, set
    // compress to pieceIndex, and continue.
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // Let value and length be 0. While length is less than 4 and c is an ASCII hex digit, set value to
    // value × 0x10 + c interpreted as hexadecimal number, and increase pointer and length by 1.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != kEof && hex_digit_value(static_cast<unsigned char>(at(pointer))) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // If c is ".": if length is 0, return failure; decrease pointer by length; if pieceIndex is greater
      // than 6, return failure; let numbersSeen be 0.
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      // While c is not the EOF code point:
      while (at(pointer) != kEof) {
        // Let ipv4Piece be null.
        int ipv4_piece = -1;
        // If numbersSeen is greater than 0: if c is "." and numbersSeen is less than 4, increase
        // pointer by 1; otherwise return failure.
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        // If c is not an ASCII digit, return failure.
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        // While c is an ASCII digit:
        while (is_ascii_digit(at(pointer))) {
          const int number = at(pointer) - '0';
          // If ipv4Piece is null, set it to number; otherwise if ipv4Piece is 0, return failure;
          // otherwise set ipv4Piece to ipv4Piece × 10 + number.
          if (ipv4_piece < 0) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          // If ipv4Piece is greater than 255, return failure.
          if (ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        // Increase numbersSeen by 1; if numbersSeen is 2 or 4, increase pieceIndex by 1.
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // If numbersSeen is not 4, return failure.
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      // Otherwise, if c is ":": increase pointer by 1; if c is the EOF code point, return failure.
      ++pointer;
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      // Otherwise, if c is not the EOF code point, return failure.
      return std::nullopt;
    }
    // Set address[pieceIndex] to value and increase pieceIndex by 1.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // If compress is non-null: let swaps be pieceIndex − compress; set pieceIndex to 7; while pieceIndex
    // is not 0 and swaps is greater than 0, swap address[pieceIndex] with address[compress + swaps − 1],
    // then decrease both pieceIndex and swaps by 1.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Otherwise, if compress is null and pieceIndex is not 8, return failure.
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  // Let output be the empty string. Let n be the value of address. For each i in 1 to 4: prepend n % 256
  // serialized; unless i is 4, prepend ".", and set n to floor(n / 256).
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // Let compress be the index of the first item of the first longest sequence of 0 pieces that is
  // longer than one piece, or null.
  std::optional<std::size_t> compress;
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  std::string out;
  out.reserve(39);
  // Let ignore0 be false. For each pieceIndex in 0 to 7:
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    // If ignore0 is true and address[pieceIndex] is 0, continue; otherwise, if ignore0 is true, set it
    // to false.
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    // If compress is pieceIndex: append "::" if pieceIndex is 0, otherwise ":"; set ignore0 to true and
    // continue.
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // Append address[pieceIndex], represented as the shortest possible lowercase hexadecimal number.
    constexpr char kHex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    // If pieceIndex is not 7, append ":".
    if (i != 7) out += ':';
  }
  return out;
}

std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
  // If input starts with "[": if input does not end with "]", return failure; return the result of IPv6
  // parsing input with its leading "[" and trailing "]" removed.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    Host host{HostType::IPv6, "["};
    host.serialized += serialize_ipv6(*address);
    host.serialized += ']';
    return host;
  }
  // If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return parse_opaque_host(input);
  // Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of input.
  const std::string domain = text::to_valid_utf8(percent_decode(input));
  // Let asciiDomain be the result of running domain to ASCII with domain and false; failure is failure.
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  // If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(*ascii_domain)) {
    const auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return Host{HostType::IPv4, serialize_ipv4(*address)};
  }
  // Return asciiDomain.
  return Host{HostType::Domain, std::move(*ascii_domain)};
}

}  // namespace tessaly::utils::url
