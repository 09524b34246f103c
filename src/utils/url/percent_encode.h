// Percent-encode sets of the URL Standard as constexpr byte sets, and percent encoding and decoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::utils::url {

/// A set of byte values, one bit per byte: word b / 64, bit b % 64.
class ByteSet {
 public:
  constexpr ByteSet() = default;

  /// This set with every byte of `bytes` added.
  constexpr ByteSet with(std::string_view bytes) const {
    ByteSet out = *this;
    for (char c : bytes) out.add(static_cast<unsigned char>(c));
    return out;
  }

  /// This set with every byte in [first, last] added.
  constexpr ByteSet with_range(unsigned char first, unsigned char last) const {
    ByteSet out = *this;
    for (unsigned b = first; b <= last; ++b) out.add(static_cast<unsigned char>(b));
    return out;
  }

  constexpr bool contains(unsigned char b) const { return (words_[b >> 6] >> (b & 63)) & 1U; }

 private:
  constexpr void add(unsigned char b) { words_[b >> 6] |= std::uint64_t{1} << (b & 63); }

  std::array<std::uint64_t, 4> words_{};
};

// https://url.spec.whatwg.org/#percent-encoded-bytes
// Every set holds all bytes 0x80..0xFF: a non-ASCII code point is encoded through its UTF-8 bytes, so
// testing bytes one at a time gives the same result as testing code points.

/// C0 control percent-encode set: the C0 controls and every code point above U+007E.
inline constexpr ByteSet kC0ControlSet = ByteSet{}.with_range(0x00, 0x1F).with_range(0x7F, 0xFF);
/// Fragment percent-encode set: C0 control set plus space, ", <, > and `.
inline constexpr ByteSet kFragmentSet = kC0ControlSet.with(" \"<>`");
/// Query percent-encode set: C0 control set plus space, ", #, < and >.
inline constexpr ByteSet kQuerySet = kC0ControlSet.with(" \"#<>");
/// Special-query percent-encode set: query set plus '.
inline constexpr ByteSet kSpecialQuerySet = kQuerySet.with("'");
/// Path percent-encode set: query set plus ?, ^, `, { and }.
inline constexpr ByteSet kPathSet = kQuerySet.with("?^`{}");
/// Userinfo percent-encode set: path set plus /, :, ;, =, @, [ to ^, and |.
inline constexpr ByteSet kUserinfoSet = kPathSet.with("/:;=@[\\]^|");

/// Appends `b` to `out`, as "%" and two uppercase hexadecimal digits when `set` contains it.
inline void percent_encode_byte(std::string& out, unsigned char b, const ByteSet& set) {
  if (set.contains(b)) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  } else {
    out += static_cast<char>(b);
  }
}

/// Appends `bytes` to `out`, each byte percent-encoded with `set`.
void percent_encode(std::string& out, std::string_view bytes, const ByteSet& set);

/// The value of an ASCII hexadecimal digit, or -1 for any other byte.
constexpr int hex_digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// https://url.spec.whatwg.org/#percent-decode
/// "%" followed by two hexadecimal digits (either case) becomes the byte they denote; every other byte,
/// a lone "%" included, is copied. The result may be invalid UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace tessaly::utils::url
