#include "utils/json5/reader.h"

#include <cmath>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "utils/json5/lexer.h"

namespace tessaly::utils::json5 {
namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// How a token is named in a message.
std::string describe_token(const Token& token) {
  switch (token.kind) {
    case TokenKind::kEnd: return "end of input";
    case TokenKind::kLeftBrace: return "'{'";
    case TokenKind::kRightBrace: return "'}'";
    case TokenKind::kLeftBracket: return "'['";
    case TokenKind::kRightBracket: return "']'";
    case TokenKind::kColon: return "':'";
    case TokenKind::kComma: return "','";
    case TokenKind::kString: return "a string";
    case TokenKind::kInteger:
    case TokenKind::kDouble: return "a number";
    case TokenKind::kError: return "an invalid token";
    case TokenKind::kName: break;
  }
  // A name is quoted, and cut after 32 bytes at a code point boundary.
  constexpr std::size_t kShown = 32;
  const std::string_view name = token.text;
  std::size_t cut = name.size();
  if (cut > kShown) {
    cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string quoted(1, '\'');
  quoted.append(name.substr(0, cut));
  if (cut < name.size()) quoted.append("...");
  quoted.push_back('\'');
  return quoted;
}

// One array or object whose closing bracket has not been read yet; exactly one pointer is set.
// The pointee lives inside its parent (or is the root), which does not change while it is open.
struct Frame {
  JsonArray* array;
  JsonObject* object;
};

class Parser {
 public:
  Parser(std::string_view text, ParseError* error) : text_(text), lexer_(text), error_(error) {}

  bool run(JsonValue& root);

 private:
  bool fail(std::size_t offset, std::string message);
  bool fail_at(const Token& token, std::string_view expected);
  bool open_member(JsonObject& object, Token& token, JsonValue*& slot);

  std::string_view text_;
  Lexer lexer_;
  ParseError* error_;
};

bool Parser::fail(std::size_t offset, std::string message) {
  if (error_ != nullptr) {
    const Location at = locate(text_, offset);
    *error_ = ParseError{std::move(message), offset, at.line, at.column};
  }
  return false;
}

// Fails at `token`: with the lexer's message when the token is an error, else "expected ..., found ...".
bool Parser::fail_at(const Token& token, std::string_view expected) {
  if (token.kind == TokenKind::kError) return fail(token.offset, lexer_.error_message());
  return fail(token.offset, "expected " + std::string(expected) + ", found " + describe_token(token));
}

// `token` starts a member: reads its name and the ":" after it, makes the member's slot in `object`
// (replacing any earlier member of that name) and leaves the first token of the value in `token`.
bool Parser::open_member(JsonObject& object, Token& token, JsonValue*& slot) {
  // JSON5MemberName: JSON5Identifier | JSON5String
  if (token.kind != TokenKind::kName && token.kind != TokenKind::kString) return fail_at(token, "a member name");
  const std::string_view name = token.text;  // valid until the next token is read
  if (object.empty() || std::prev(object.end())->first < name) {
    // Names in ascending order (common in written files) are appended in constant time.
    slot = &object.emplace_hint(object.end(), std::piecewise_construct, std::forward_as_tuple(name), std::tuple<>())
                ->second;
  } else {
    slot = &object.try_emplace(std::string(name)).first->second;
  }
  token = lexer_.next();
  if (token.kind != TokenKind::kColon) return fail_at(token, "':' after the member name");
  token = lexer_.next();
  return true;
}

bool Parser::run(JsonValue& root) {
  std::vector<Frame> stack;
  JsonValue* slot = &root;  // where the value that `token` starts is stored
  Token token = lexer_.next();
  for (;;) {
    // JSON5Value: JSON5Null | JSON5Boolean | JSON5String | JSON5Number | JSON5Object | JSON5Array
    auto& storage = slot->storage();
    switch (token.kind) {
      case TokenKind::kLeftBracket:
      case TokenKind::kLeftBrace: {
        if (stack.size() == kMaxDepth) {
          return fail(token.offset, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        const bool is_array = token.kind == TokenKind::kLeftBracket;
        const TokenKind close = is_array ? TokenKind::kRightBracket : TokenKind::kRightBrace;
        Frame frame{nullptr, nullptr};
        if (is_array) {
          frame.array = &storage.emplace<JsonArray>();
        } else {
          frame.object = &storage.emplace<JsonObject>();
        }
        token = lexer_.next();
        if (token.kind == close) break;  // empty
        stack.push_back(frame);
        if (is_array) {
          slot = &frame.array->emplace_back();
        } else if (!open_member(*frame.object, token, slot)) {
          return false;
        }
        continue;
      }
      case TokenKind::kString: storage.emplace<std::string>(token.text); break;
      case TokenKind::kInteger: storage.emplace<std::int64_t>(token.integer); break;
      case TokenKind::kDouble:
        // NaN and the infinities (written, or reached by a literal too large for a double) are null.
        if (std::isfinite(token.number)) {
          storage.emplace<double>(token.number);
        } else {
          storage.emplace<std::nullptr_t>();
        }
        break;
      case TokenKind::kName: {
        const std::string_view name = token.escaped ? std::string_view() : token.text;
        if (name == "null" || name == "NaN" || name == "Infinity") {
          storage.emplace<std::nullptr_t>();
        } else if (name == "true" || name == "false") {
          storage.emplace<bool>(name == "true");
        } else {
          return fail_at(token, "a value");
        }
        break;
      }
      default: return fail_at(token, "a value");
    }
    // The value is complete. Close the containers it completes, up to one that takes another element.
    for (;;) {
      token = lexer_.next();
      if (stack.empty()) {
        if (token.kind == TokenKind::kEnd) return true;
        return fail_at(token, "end of input after the value");
      }
      const Frame top = stack.back();
      const TokenKind close = top.array != nullptr ? TokenKind::kRightBracket : TokenKind::kRightBrace;
      if (token.kind == close) {
        stack.pop_back();
        continue;
      }
      if (token.kind != TokenKind::kComma) {
        return fail_at(token, top.array != nullptr ? "',' or ']'" : "',' or '}'");
      }
      token = lexer_.next();
      if (token.kind == close) {  // trailing comma
        stack.pop_back();
        continue;
      }
      if (top.array != nullptr) {
        slot = &top.array->emplace_back();
      } else if (!open_member(*top.object, token, slot)) {
        return false;
      }
      break;
    }
  }
}

}  // namespace

std::optional<json::JsonValue> parse(std::string_view text) {
  std::optional<json::JsonValue> value(std::in_place);
  if (!Parser(text, nullptr).run(*value)) return std::nullopt;
  return value;
}

bool parse(std::string_view text, json::JsonValue& out, ParseError* error) {
  json::JsonValue value;
  if (!Parser(text, error).run(value)) return false;
  out = std::move(value);
  return true;
}

std::string describe(const ParseError& e) {
  return e.message + " at line " + std::to_string(e.line) + ", column " + std::to_string(e.column);
}

}  // namespace tessaly::utils::json5
