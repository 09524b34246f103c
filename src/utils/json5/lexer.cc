#include "utils/json5/lexer.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "utils/text/utf8.h"
#include "utils/unicode/unicode.h"

namespace tessaly::utils::json5 {
namespace {

// Classes of ASCII bytes; a byte may be in several. Bytes 0x80..0xFF are in none (decoded first).
enum : std::uint8_t {
  kSpace = 1,      // TAB VT FF SP, and the line terminators LF CR
  kNameStart = 2,  // A-Z a-z $ _
  kDigit = 4,      // 0-9
  kHex = 8,        // 0-9 A-F a-f
};

constexpr std::array<std::uint8_t, 256> kAsciiClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (const char c : {'\t', '\n', '\v', '\f', '\r', ' '}) table[static_cast<std::uint8_t>(c)] |= kSpace;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] |= kNameStart;
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] |= kNameStart;
  table['$'] |= kNameStart;
  table['_'] |= kNameStart;
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] |= kDigit | kHex;
  for (std::size_t c = 'A'; c <= 'F'; ++c) table[c] |= kHex;
  for (std::size_t c = 'a'; c <= 'f'; ++c) table[c] |= kHex;
  return table;
}();

// Bytes that a string copies without a second look: ASCII except both quotes, the backslash and the
// line terminators LF and CR (which a JSON5 string may not hold unescaped).
constexpr std::array<bool, 256> kStringPlain = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 0x80; ++c) table[c] = true;
  for (const char c : {'"', '\'', '\\', '\n', '\r'}) table[static_cast<std::uint8_t>(c)] = false;
  return table;
}();

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kReplacementLength = 3;  // bytes of U+FFFD in UTF-8

std::uint8_t byte_at(std::string_view s, std::size_t i) noexcept { return static_cast<std::uint8_t>(s[i]); }

int hex_value(std::uint8_t c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence at s[i] (i < size) and its code point in *c, or 0 when it is not
// well-formed UTF-8.
std::size_t decode(std::string_view s, std::size_t i, char32_t* c) noexcept {
  std::size_t bad = 0;
  const std::size_t n = text::utf8_sequence_length(s, i, &bad);
  const std::uint8_t b0 = byte_at(s, i);
  switch (n) {
    case 1: *c = b0; break;
    case 2: *c = (char32_t{b0} & 0x1F) << 6 | (byte_at(s, i + 1) & 0x3F); break;
    case 3:
      *c = (char32_t{b0} & 0x0F) << 12 | char32_t{byte_at(s, i + 1) & 0x3Fu} << 6 | (byte_at(s, i + 2) & 0x3F);
      break;
    case 4:
      *c = (char32_t{b0} & 0x07) << 18 | char32_t{byte_at(s, i + 1) & 0x3Fu} << 12 |
           char32_t{byte_at(s, i + 2) & 0x3Fu} << 6 | (byte_at(s, i + 3) & 0x3F);
      break;
    default: break;
  }
  return n;
}

using unicode::append_utf8;
using unicode::GeneralCategory;

constexpr std::uint32_t category(GeneralCategory gc) noexcept { return std::uint32_t{1} << static_cast<unsigned>(gc); }

std::uint32_t category_bit(char32_t c) noexcept { return category(unicode::general_category(c)); }

// UnicodeLetter: Lu Ll Lt Lm Lo Nl. UnicodeCombiningMark, UnicodeDigit, UnicodeConnectorPunctuation:
// Mn Mc, Nd, Pc.
constexpr std::uint32_t kLetterCategories = category(GeneralCategory::Lu) | category(GeneralCategory::Ll) |
                                            category(GeneralCategory::Lt) | category(GeneralCategory::Lm) |
                                            category(GeneralCategory::Lo) | category(GeneralCategory::Nl);
constexpr std::uint32_t kPartCategories = category(GeneralCategory::Mn) | category(GeneralCategory::Mc) |
                                          category(GeneralCategory::Nd) | category(GeneralCategory::Pc);

bool is_line_terminator(char32_t c) noexcept { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool is_high_surrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// The value of the four hex digits at s[i..i+4), or -1.
long hex4(std::string_view s, std::size_t i) noexcept {
  if (i + 4 > s.size()) return -1;
  long value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = hex_value(byte_at(s, i + k));
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The code unit of a \u escape at s[i] (the backslash), or -1. Each escape stands for one UTF-16 code
// unit: two escapes of a surrogate pair are joined by the caller, where that is allowed.
long unicode_escape(std::string_view s, std::size_t i) noexcept {
  if (i + 1 >= s.size() || s[i + 1] != 'u') return -1;
  return hex4(s, i + 2);
}

std::string hex_byte(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'0', 'x', kDigits[b >> 4], kDigits[b & 0xF]};
}

}  // namespace

bool is_space(char32_t c) noexcept {
  if (c < 0x80) return (kAsciiClass[c] & kSpace) != 0;
  if (c == 0xA0 || c == 0xFEFF || c == 0x2028 || c == 0x2029) return true;
  return unicode::general_category(c) == GeneralCategory::Zs;
}

bool is_name_start(char32_t c) noexcept {
  if (c < 0x80) return (kAsciiClass[c] & kNameStart) != 0;
  return (category_bit(c) & kLetterCategories) != 0;
}

bool is_name_part(char32_t c) noexcept {
  if (c < 0x80) return (kAsciiClass[c] & (kNameStart | kDigit)) != 0;
  if (c == 0x200C || c == 0x200D) return true;
  return (category_bit(c) & (kLetterCategories | kPartCategories)) != 0;
}

std::string describe_code_point(char32_t c) {
  if (c > 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char32_t rest = c; rest != 0 || hex.size() < 4; rest >>= 4) hex.insert(hex.begin(), kDigits[rest & 0xF]);
  return "U+" + hex;
}

Location locate(std::string_view text, std::size_t offset) noexcept {
  Location at;
  if (offset > text.size()) offset = text.size();
  for (std::size_t i = 0; i < offset; ++i) {
    const std::uint8_t c = byte_at(text, i);
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else if (c == '\r') {
      ++at.line;
      at.column = 1;
      if (i + 1 < offset && text[i + 1] == '\n') ++i;  // CR LF ends one line
    } else if (c == 0xE2 && i + 2 < text.size() && byte_at(text, i + 1) == 0x80 &&
               (byte_at(text, i + 2) == 0xA8 || byte_at(text, i + 2) == 0xA9) && i + 2 < offset) {
      ++at.line;  // U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR
      at.column = 1;
      i += 2;
    } else if ((c & 0xC0) != 0x80) {
      ++at.column;
    }
  }
  return at;
}

Token Lexer::fail(std::size_t offset, std::string message) {
  set_error(offset, std::move(message));
  Token token;
  token.kind = TokenKind::kError;
  token.offset = error_offset_;
  return token;
}

bool Lexer::set_error(std::size_t offset, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_offset_ = offset;
    error_message_ = std::move(message);
  }
  return false;
}

bool Lexer::set_utf8_error(std::size_t offset) {
  return set_error(offset, "invalid UTF-8 byte " + hex_byte(byte_at(text_, offset)));
}

bool Lexer::skip_space_and_comments() {
  const std::size_t size = text_.size();
  for (;;) {
    while (pos_ < size && (kAsciiClass[byte_at(text_, pos_)] & kSpace) != 0) ++pos_;
    if (pos_ == size) return true;
    const std::uint8_t c = byte_at(text_, pos_);
    if (c >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = decode(text_, pos_, &cp);
      if (n == 0) return set_utf8_error(pos_);
      if (!is_space(cp)) return true;
      pos_ += n;
      continue;
    }
    if (c != '/' || pos_ + 1 == size) return true;
    const char kind = text_[pos_ + 1];
    if (kind == '/') {
      // SingleLineComment: up to, not including, the next LineTerminator.
      pos_ += 2;
      while (pos_ < size) {
        const std::uint8_t b = byte_at(text_, pos_);
        if (b == '\n' || b == '\r') break;
        if (b < 0x80) {
          ++pos_;
          continue;
        }
        char32_t cp = 0;
        const std::size_t n = decode(text_, pos_, &cp);
        if (n == 0) return set_utf8_error(pos_);
        if (is_line_terminator(cp)) break;
        pos_ += n;
      }
    } else if (kind == '*') {
      // MultiLineComment: up to and including the first "*/".
      const std::size_t start = pos_;
      pos_ += 2;
      for (;;) {
        if (pos_ == size) return set_error(start, "unterminated comment");
        const std::uint8_t b = byte_at(text_, pos_);
        if (b == '*' && pos_ + 1 < size && text_[pos_ + 1] == '/') {
          pos_ += 2;
          break;
        }
        if (b < 0x80) {
          ++pos_;
          continue;
        }
        char32_t cp = 0;
        const std::size_t n = decode(text_, pos_, &cp);
        if (n == 0) return set_utf8_error(pos_);
        pos_ += n;
      }
    } else {
      return true;  // a lone "/" is reported as an invalid character by next()
    }
  }
}

Token Lexer::next() {
  if (failed_) return fail(error_offset_, error_message_);
  if (!skip_space_and_comments()) return fail(error_offset_, error_message_);
  Token token;
  token.offset = pos_;
  if (pos_ == text_.size()) return token;
  const std::uint8_t c = byte_at(text_, pos_);
  const auto punctuator = [&](TokenKind kind) {
    ++pos_;
    token.kind = kind;
    return token;
  };
  switch (c) {
    case '{': return punctuator(TokenKind::kLeftBrace);
    case '}': return punctuator(TokenKind::kRightBrace);
    case '[': return punctuator(TokenKind::kLeftBracket);
    case ']': return punctuator(TokenKind::kRightBracket);
    case ':': return punctuator(TokenKind::kColon);
    case ',': return punctuator(TokenKind::kComma);
    case '"':
    case '\'': return lex_string(token);
    case '+':
    case '-':
    case '.': return lex_number(token);
    default: break;
  }
  if ((kAsciiClass[c] & kDigit) != 0) return lex_number(token);
  if ((kAsciiClass[c] & kNameStart) != 0 || c == '\\') return lex_name(token);
  char32_t cp = c;
  if (c >= 0x80) {
    // skip_space_and_comments() has checked that a well-formed sequence starts here.
    decode(text_, pos_, &cp);
    if (is_name_start(cp)) return lex_name(token);
  }
  return fail(pos_, "invalid character " + describe_code_point(cp));
}

// JSON5String: '"' JSON5DoubleStringCharacters? '"' | "'" JSON5SingleStringCharacters? "'".
Token Lexer::lex_string(Token token) {
  const std::size_t size = text_.size();
  const std::size_t start = pos_;
  const char quote = text_[pos_++];
  std::size_t run = pos_;  // start of the bytes not yet copied to scratch_
  bool escaped = false;
  for (;;) {
    while (pos_ < size && kStringPlain[byte_at(text_, pos_)]) ++pos_;
    if (pos_ == size) return fail(start, "unterminated string");
    const std::uint8_t c = byte_at(text_, pos_);
    if (c == static_cast<std::uint8_t>(quote)) break;
    if (c == '"' || c == '\'') {
      ++pos_;  // the other quote character stands for itself
    } else if (c >= 0x80) {
      // Any code point but LF and CR may stand in a string, U+2028 and U+2029 included.
      char32_t cp = 0;
      const std::size_t n = decode(text_, pos_, &cp);
      if (n == 0) {
        set_utf8_error(pos_);
        return fail(error_offset_, error_message_);
      }
      pos_ += n;
    } else if (c == '\\') {
      if (!escaped) {
        scratch_.clear();
        high_surrogate_end_ = kNoHighSurrogate;
      }
      escaped = true;
      scratch_.append(text_.substr(run, pos_ - run));
      if (!lex_escape(start)) return fail(error_offset_, error_message_);
      run = pos_;
    } else {
      return fail(pos_, "unescaped line break in string");
    }
  }
  token.kind = TokenKind::kString;
  if (escaped) {
    scratch_.append(text_.substr(run, pos_ - run));
    token.text = scratch_;
  } else {
    token.text = text_.substr(run, pos_ - run);
  }
  ++pos_;  // closing quote
  return token;
}

// EscapeSequence or LineContinuation at pos_ (the backslash); appends what it stands for to scratch_.
bool Lexer::lex_escape(std::size_t string_start) {
  const std::size_t size = text_.size();
  const std::size_t at = pos_;
  if (pos_ + 1 == size) return set_error(string_start, "unterminated string");
  const std::uint8_t c = byte_at(text_, pos_ + 1);
  pos_ += 2;
  switch (c) {
    // SingleEscapeCharacter: ' " \ b f n r t v
    case 'b': scratch_.push_back('\b'); return true;
    case 'f': scratch_.push_back('\f'); return true;
    case 'n': scratch_.push_back('\n'); return true;
    case 'r': scratch_.push_back('\r'); return true;
    case 't': scratch_.push_back('\t'); return true;
    case 'v': scratch_.push_back('\v'); return true;
    // "0" [lookahead is not a DecimalDigit]
    case '0':
      if (pos_ < size && (kAsciiClass[byte_at(text_, pos_)] & kDigit) != 0) {
        return set_error(at, "invalid escape sequence '\\0' followed by a digit");
      }
      scratch_.push_back('\0');
      return true;
    // HexEscapeSequence: x HexDigit HexDigit
    case 'x': {
      const int high = pos_ < size ? hex_value(byte_at(text_, pos_)) : -1;
      const int low = pos_ + 1 < size ? hex_value(byte_at(text_, pos_ + 1)) : -1;
      if (high < 0 || low < 0)
        return set_error(at, "invalid escape sequence '\\x': two hexadecimal digits must follow");
      append_utf8(scratch_, static_cast<char32_t>(high * 16 + low));
      pos_ += 2;
      return true;
    }
    // UnicodeEscapeSequence: u HexDigit HexDigit HexDigit HexDigit. The string's value is a sequence of
    // UTF-16 code units, so a high surrogate followed by a low one makes one code point even when line
    // continuations (which stand for nothing) separate them. A surrogate that is not part of a pair has
    // no UTF-8 form and becomes U+FFFD; a high one is written so and replaced if its low half follows.
    case 'u': {
      const long unit = unicode_escape(text_, at);
      if (unit < 0) return set_error(at, "invalid escape sequence '\\u': four hexadecimal digits must follow");
      pos_ = at + 6;
      const auto cp = static_cast<char32_t>(unit);
      if (is_low_surrogate(cp) && high_surrogate_end_ == scratch_.size()) {
        scratch_.resize(scratch_.size() - kReplacementLength);
        append_utf8(scratch_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00));
        high_surrogate_end_ = kNoHighSurrogate;
        return true;
      }
      append_utf8(scratch_, is_high_surrogate(cp) || is_low_surrogate(cp) ? kReplacement : cp);
      if (is_high_surrogate(cp)) {
        high_surrogate_ = cp;
        high_surrogate_end_ = scratch_.size();
      }
      return true;
    }
    // LineContinuation: \ LineTerminatorSequence (LF, CR, CR LF, LS, PS) stands for nothing.
    case '\n': return true;
    case '\r':
      if (pos_ < size && text_[pos_] == '\n') ++pos_;
      return true;
    default: break;
  }
  if (c >= '1' && c <= '9')
    return set_error(at, "invalid escape sequence '\\" + std::string(1, static_cast<char>(c)) + "'");
  if (c < 0x80) {
    scratch_.push_back(static_cast<char>(c));  // NonEscapeCharacter, and ' " \ themselves
    return true;
  }
  char32_t cp = 0;
  const std::size_t n = decode(text_, at + 1, &cp);
  if (n == 0) return set_utf8_error(at + 1);
  pos_ = at + 1 + n;
  if (cp != 0x2028 && cp != 0x2029) scratch_.append(text_.substr(at + 1, n));
  return true;
}

// IdentifierName: IdentifierStart IdentifierPart*, where either may also be written as a \u escape
// whose code point is itself allowed there.
Token Lexer::lex_name(Token token) {
  const std::size_t size = text_.size();
  std::size_t run = pos_;
  bool escaped = false;
  bool first = true;
  while (pos_ < size) {
    const std::uint8_t c = byte_at(text_, pos_);
    if (c < 0x80 && c != '\\') {
      if ((kAsciiClass[c] & (first ? kNameStart : kNameStart | kDigit)) == 0) break;
      ++pos_;
    } else if (c == '\\') {
      // Each escape must itself stand for a character allowed here, so no surrogate (not even half of
      // a pair) may be escaped in a name.
      const long unit = unicode_escape(text_, pos_);
      if (unit < 0) return fail(pos_, "invalid escape sequence in name: '\\u' and four hexadecimal digits must follow");
      const auto cp = static_cast<char32_t>(unit);
      if (is_high_surrogate(cp) || is_low_surrogate(cp) || !(first ? is_name_start(cp) : is_name_part(cp))) {
        return fail(pos_,
                    "escape sequence in name stands for " + describe_code_point(cp) + ", which may not appear there");
      }
      if (!escaped) scratch_.clear();
      escaped = true;
      scratch_.append(text_.substr(run, pos_ - run));
      append_utf8(scratch_, cp);
      pos_ += 6;
      run = pos_;
    } else {
      char32_t cp = 0;
      const std::size_t n = decode(text_, pos_, &cp);
      if (n == 0) return fail(pos_, "invalid UTF-8 byte " + hex_byte(c));
      if (!(first ? is_name_start(cp) : is_name_part(cp))) break;
      pos_ += n;
    }
    first = false;
  }
  token.kind = TokenKind::kName;
  token.escaped = escaped;
  if (escaped) {
    scratch_.append(text_.substr(run, pos_ - run));
    token.text = scratch_;
  } else {
    token.text = text_.substr(run, pos_ - run);
  }
  return token;
}

// "The source character immediately following a NumericLiteral must not be an IdentifierStart or
// DecimalDigit" (ECMAScript 5.1, 7.8.3).
bool Lexer::check_number_end() {
  if (pos_ == text_.size()) return true;
  const std::uint8_t c = byte_at(text_, pos_);
  char32_t cp = c;
  if (c >= 0x80 && decode(text_, pos_, &cp) == 0) return true;  // reported as the next token
  if (c == '\\' || is_name_start(cp) || (kAsciiClass[c] & kDigit) != 0) {
    return set_error(pos_, "invalid character " + describe_code_point(cp) + " after number");
  }
  return true;
}

// JSON5Number: ("+" | "-")? (Infinity | NaN | DecimalLiteral | HexIntegerLiteral).
Token Lexer::lex_number(Token token) {
  const std::size_t size = text_.size();
  const std::size_t start = pos_;
  const auto digit_at = [&](std::size_t i) { return i < size && (kAsciiClass[byte_at(text_, i)] & kDigit) != 0; };
  bool negative = false;
  bool has_sign = false;
  if (text_[pos_] == '+' || text_[pos_] == '-') {
    has_sign = true;
    negative = text_[pos_] == '-';
    ++pos_;
  }
  // Signed Infinity or NaN.
  if (has_sign && pos_ < size && (text_[pos_] == 'I' || text_[pos_] == 'N')) {
    const Token name = lex_name(Token{});
    if (name.kind == TokenKind::kError) return name;
    if (!name.escaped && (name.text == "Infinity" || name.text == "NaN")) {
      token.kind = TokenKind::kDouble;
      token.number = name.text == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                                        : (negative ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
      return token;
    }
    return fail(start, "invalid number");
  }
  // HexIntegerLiteral: 0x HexDigit+ | 0X HexDigit+
  if (pos_ + 1 < size && text_[pos_] == '0' && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
    if (has_sign) return fail(start, "sign before hexadecimal number");
    pos_ += 2;
    const std::size_t digits = pos_;
    std::uint64_t value = 0;
    while (pos_ < size && (kAsciiClass[byte_at(text_, pos_)] & kHex) != 0) {
      if (value <= 0xFFFFFFFFu) value = value * 16 + static_cast<std::uint64_t>(hex_value(byte_at(text_, pos_)));
      ++pos_;
    }
    if (pos_ == digits) return fail(pos_, "missing hexadecimal digits after '0x'");
    if (!check_number_end()) return fail(error_offset_, error_message_);
    if (value > 0xFFFFFFFFu) return fail(start, "hexadecimal number exceeds 32 bits");
    token.kind = TokenKind::kInteger;
    token.integer = static_cast<std::int64_t>(value);
    return token;
  }
  // DecimalLiteral: DecimalIntegerLiteral ("." DecimalDigits?)? ExponentPart?
  //               | "." DecimalDigits ExponentPart?
  const std::size_t int_begin = pos_;
  std::uint64_t magnitude = 0;
  bool too_large = false;
  while (digit_at(pos_)) {
    const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) too_large = true;
    magnitude = magnitude * 10 + d;
    ++pos_;
  }
  const std::size_t int_digits = pos_ - int_begin;
  // DecimalIntegerLiteral: 0 | NonZeroDigit DecimalDigits?
  if (int_digits > 1 && text_[int_begin] == '0') return fail(start, "leading zero in number");
  bool is_double = false;
  std::size_t frac_digits = 0;
  if (pos_ < size && text_[pos_] == '.') {
    is_double = true;
    ++pos_;
    while (digit_at(pos_)) ++pos_, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) {
    return fail(start, "invalid number: no digits");
  }
  long exponent = 0;
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_double = true;
    ++pos_;
    bool exponent_negative = false;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) exponent_negative = text_[pos_++] == '-';
    if (!digit_at(pos_)) return fail(pos_, "missing digits in exponent");
    while (digit_at(pos_)) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (!check_number_end()) return fail(error_offset_, error_message_);

  if (!is_double) {
    // An integer literal must fit in a signed 64-bit integer; "-0" is the integer 0.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (too_large || magnitude > limit) return fail(start, "integer out of range");
    token.kind = TokenKind::kInteger;
    token.integer = negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    return token;
  }
  token.kind = TokenKind::kDouble;
  const char* first = text_.data() + start + (has_sign && !negative ? 1 : 0);
  const char* last = text_.data() + pos_;
  double value = 0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: decide from the decimal exponent of the first significant digit
    // whether it overflows (to an infinity) or underflows (to a zero).
    const std::string_view mantissa = text_.substr(int_begin, int_digits + (frac_digits > 0 ? 1 + frac_digits : 0));
    const std::size_t significant = mantissa.find_first_of("123456789");
    long magnitude_exponent = exponent;
    if (significant != std::string_view::npos) {
      magnitude_exponent += significant < int_digits ? static_cast<long>(int_digits - significant)
                                                     : -static_cast<long>(significant - int_digits - 1);
    }
    value = magnitude_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  token.number = value;
  return token;
}

}  // namespace tessaly::utils::json5
