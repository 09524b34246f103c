// JSON5 lexer: splits UTF-8 text into the tokens of the JSON5 grammar (https://spec.json5.org/),
// skipping white space and comments and decoding strings, member names and numbers on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly::utils::json5 {

/// JSON5 WhiteSpace and LineTerminator: TAB VT FF SP NBSP BOM, every Zs character, LF CR LS PS.
[[nodiscard]] bool is_space(char32_t c) noexcept;

/// ECMAScript 5.1 IdentifierStart without escapes: UnicodeLetter (Lu Ll Lt Lm Lo Nl), "$", "_".
[[nodiscard]] bool is_name_start(char32_t c) noexcept;

/// ECMAScript 5.1 IdentifierPart without escapes: IdentifierStart, UnicodeCombiningMark (Mn Mc),
/// UnicodeDigit (Nd), UnicodeConnectorPunctuation (Pc), ZWNJ, ZWJ.
[[nodiscard]] bool is_name_part(char32_t c) noexcept;

enum class TokenKind : std::uint8_t {
  kEnd,           // no more tokens
  kLeftBrace,     // {
  kRightBrace,    // }
  kLeftBracket,   // [
  kRightBracket,  // ]
  kColon,         // :
  kComma,         // ,
  kString,        // text: the decoded content of a single- or double-quoted string
  kName,          // text: a decoded IdentifierName (true, null, Infinity ... come as names too)
  kInteger,       // integer: a decimal or hexadecimal integer literal
  kDouble,        // number: any other numeric literal; +-Infinity and +-NaN with a sign come here too
  kError,         // the text is not JSON5 here; see Lexer::error_message()
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  /// kName: whether the name was spelled with a \u escape (so it cannot be a literal such as true).
  bool escaped = false;
  /// Byte offset of the token's first character; for kError, of the offending character.
  std::size_t offset = 0;
  /// kString, kName: views the source text or the lexer's buffer; valid until the next call to next().
  std::string_view text;
  std::int64_t integer = 0;
  /// May be infinite or NaN: the caller decides what non-finite numbers become.
  double number = 0;
};

/// Number rules applied while lexing (the reader's integer/double split):
/// - A literal without ".", "e", "E" is an integer and must fit in a signed 64-bit integer; "-0" is 0.
/// - A hexadecimal literal ("0x"/"0X") is an integer; it may not carry a sign, and its value may not
///   exceed 0xFFFFFFFF (leading zeros do not count).
/// - Every other literal is a correctly rounded double. One too large for a double is infinite; one
///   too small is a zero of its sign.
/// - A leading zero followed by more digits ("01", "-00") is invalid, as is a literal directly
///   followed by a name character or digit ("1a", "0x1g").
class Lexer {
 public:
  /// `text` must outlive the lexer; it is not copied.
  explicit Lexer(std::string_view text) noexcept : text_(text) {}

  /// The next token. After a kError token, every further call returns kError again.
  Token next();

  /// What is wrong, when next() returned kError (e.g. "invalid character 'x'"); empty before that.
  const std::string& error_message() const noexcept { return error_message_; }

 private:
  bool skip_space_and_comments();
  Token lex_string(Token token);
  bool lex_escape(std::size_t string_start);
  Token lex_name(Token token);
  Token lex_number(Token token);
  bool check_number_end();
  // Record the first error (later ones are ignored) and return false, or a kError token.
  bool set_error(std::size_t offset, std::string message);
  bool set_utf8_error(std::size_t offset);
  Token fail(std::size_t offset, std::string message);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string scratch_;  // decoded text of strings and names that contain escapes
  // A \u escape of a high surrogate in the current string: its unit, and the size of scratch_ just
  // after the U+FFFD written for it (kNoHighSurrogate when there is none). Only while scratch_ has
  // not grown since can a low surrogate escape join it.
  static constexpr std::size_t kNoHighSurrogate = static_cast<std::size_t>(-1);
  char32_t high_surrogate_ = 0;
  std::size_t high_surrogate_end_ = kNoHighSurrogate;
  std::string error_message_;
  std::size_t error_offset_ = 0;
  bool failed_ = false;
};

/// "'x'" for a printable ASCII character, otherwise "U+XXXX" (at least four hex digits).
std::string describe_code_point(char32_t c);

/// Line and column of a byte offset, both 1-based. Line terminators are LF, CR, CR LF, U+2028 and
/// U+2029; the column counts code points (bytes that are not UTF-8 continuation bytes).
struct Location {
  std::size_t line = 1;
  std::size_t column = 1;
};
Location locate(std::string_view text, std::size_t offset) noexcept;

}  // namespace tessaly::utils::json5
