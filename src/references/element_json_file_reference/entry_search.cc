#include "references/element_json_file_reference/entry_search.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "utils/text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" const TSLanguage* tree_sitter_json(void);

namespace tessaly::references::element_json_file_reference {

namespace {

// Member keys of a candidate entry, compared with the key token exactly as written.
constexpr std::string_view kNameKey = "\"name\"";
constexpr std::string_view kValueKey = "\"value\"";

// tree-sitter takes the text length as a 32-bit count of bytes.
constexpr std::size_t kMaxTextBytes = std::numeric_limits<std::uint32_t>::max();

// One string token found as a member value of a candidate: its text and code-point span.
struct Token {
  std::string_view text;
  std::uint32_t start = 0, end = 0;
};

// What a candidate entry has collected so far; a later "name" or "value" member replaces an earlier one.
struct Candidate {
  std::optional<Token> name, value;

  void add_to(std::vector<EntryView>& out, std::string_view element_type) const {
    if (!name || !value) return;
    out.push_back(EntryView{element_type, name->text, value->text, name->start, name->end, value->start, value->end});
  }
};

// ---------------------------------------------------------------- memory of a parse

// Bytes held by tree-sitter allocations made on this thread, less those freed on it. A parse runs on one
// thread from start to end, so what this count grows by while it runs is the memory the parse holds.
thread_local std::int64_t tree_sitter_bytes = 0;

std::int64_t usable_size(void* block) noexcept { return static_cast<std::int64_t>(::malloc_usable_size(block)); }

// tree-sitter cannot go on without the memory it asks for; like its own allocator, give up at once.
[[noreturn]] void out_of_memory(std::size_t size) noexcept {
  std::fprintf(stderr, "tree-sitter failed to allocate %zu bytes\n", size);
  std::abort();
}

void* counted_malloc(std::size_t size) noexcept {
  void* block = std::malloc(size);
  if (block == nullptr && size > 0) out_of_memory(size);
  if (block != nullptr) tree_sitter_bytes += usable_size(block);
  return block;
}

void* counted_calloc(std::size_t count, std::size_t size) noexcept {
  void* block = std::calloc(count, size);
  if (block == nullptr && count > 0 && size > 0) out_of_memory(count * size);
  if (block != nullptr) tree_sitter_bytes += usable_size(block);
  return block;
}

void* counted_realloc(void* block, std::size_t size) noexcept {
  const std::int64_t before = block != nullptr ? usable_size(block) : 0;
  void* moved = std::realloc(block, size);
  if (moved == nullptr) {
    if (size > 0) out_of_memory(size);
    tree_sitter_bytes -= before;  // realloc to no size freed the block
    return nullptr;
  }
  tree_sitter_bytes += usable_size(moved) - before;
  return moved;
}

void counted_free(void* block) noexcept {
  if (block != nullptr) tree_sitter_bytes -= usable_size(block);
  std::free(block);
}

// Installed while the module is loaded, before any parser exists: every tree-sitter allocation of the
// process's copy of the runtime (compiled into this module) is counted from then on.
[[maybe_unused]] const bool kCountingAllocator =
    (ts_set_allocator(counted_malloc, counted_calloc, counted_realloc, counted_free), true);

// Stops a parse (tree-sitter asks every hundred or so steps) once it holds more than its budget.
struct ParseBudget {
  std::int64_t start;
  std::int64_t limit;
};

bool over_budget(TSParseState* state) {
  const auto* budget = static_cast<const ParseBudget*>(state->payload);
  return tree_sitter_bytes - budget->start > budget->limit;
}

// The whole rest of the text from `byte` on, as one chunk.
const char* read_text(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
  const auto* text = static_cast<const std::string_view*>(payload);
  if (byte >= text->size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<std::uint32_t>(text->size() - byte);
  return text->data() + byte;
}

// ---------------------------------------------------------------- the tree walk

// Turns byte offsets into code-point positions. Offsets are asked for in document order, so the cursor
// only moves forward over the text and the whole walk costs one pass; a step back is counted backwards.
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}

  std::uint32_t at(std::size_t byte) {
    byte = std::min(byte, text_.size());
    if (byte >= byte_) {
      position_ += utils::text::count_code_points(text_.substr(byte_, byte - byte_));
    } else {
      position_ -= utils::text::count_code_points(text_.substr(byte, byte_ - byte));
    }
    byte_ = byte;
    return static_cast<std::uint32_t>(position_);
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t position_ = 0;
};

// The node kinds the walk tests, looked up by symbol. Built from the symbol names, so that it answers
// exactly as comparing ts_node_type with the kind name would (aliases included).
enum class Kind : std::uint8_t { kOther, kObject, kPair, kArray, kString };

class KindTable {
 public:
  explicit KindTable(const TSLanguage* language) {
    const std::uint32_t count = ts_language_symbol_count(language);
    kinds_.assign(count, Kind::kOther);
    for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
      const char* name = ts_language_symbol_name(language, static_cast<TSSymbol>(symbol));
      if (name == nullptr) continue;
      const std::string_view kind(name);
      if (kind == "object") kinds_[symbol] = Kind::kObject;
      else if (kind == "pair") kinds_[symbol] = Kind::kPair;
      else if (kind == "array") kinds_[symbol] = Kind::kArray;
      else if (kind == "string") kinds_[symbol] = Kind::kString;
    }
  }

  Kind of(TSNode node) const noexcept {
    const TSSymbol symbol = ts_node_symbol(node);  // ERROR and its helpers lie above the table
    return symbol < kinds_.size() ? kinds_[symbol] : Kind::kOther;
  }

 private:
  std::vector<Kind> kinds_;
};

struct TreeDeleter {
  void operator()(TSTree* tree) const noexcept { ts_tree_delete(tree); }
};

class TreeWalk {
 public:
  TreeWalk(const TSTree* tree, std::string_view text)
      : text_(text),
        kinds_(ts_tree_language(tree)),
        positions_(text),
        cursor_(ts_tree_cursor_new(ts_tree_root_node(tree))) {}
  ~TreeWalk() { ts_tree_cursor_delete(&cursor_); }
  TreeWalk(const TreeWalk&) = delete;
  TreeWalk& operator=(const TreeWalk&) = delete;

  std::vector<EntryView> run() && {
    // The root's children are the document's top-level values; only objects are searched.
    for_each_child([this](TSNode node) {
      if (kinds_.of(node) == Kind::kObject) top_object();
    });
    return std::move(entries_);
  }

 private:
  // Calls visit(child) for every child of the cursor's node, in order, with the cursor on that child;
  // visit may descend as long as it comes back. Leaves the cursor on the node.
  template <typename Visit>
  void for_each_child(Visit&& visit) {
    if (!ts_tree_cursor_goto_first_child(&cursor_)) return;
    do {
      visit(ts_tree_cursor_current_node(&cursor_));
    } while (ts_tree_cursor_goto_next_sibling(&cursor_));
    ts_tree_cursor_goto_parent(&cursor_);
  }

  std::string_view text_of(TSNode node) const {
    const std::size_t start = std::min<std::size_t>(ts_node_start_byte(node), text_.size());
    const std::size_t end = std::clamp<std::size_t>(ts_node_end_byte(node), start, text_.size());
    return text_.substr(start, end - start);
  }

  // Each pair of a top-level object: a string child sets the element type, an array child is an
  // element group searched at once with the element type current at that moment.
  void top_object() {
    for_each_child([this](TSNode node) {
      if (kinds_.of(node) != Kind::kPair) return;
      std::string_view element_type;
      for_each_child([this, &element_type](TSNode child) {
        switch (kinds_.of(child)) {
          case Kind::kString: element_type = text_of(child); break;
          case Kind::kArray: group(element_type); break;
          default: break;
        }
      });
    });
  }

  // Each object of an element group is a candidate entry.
  void group(std::string_view element_type) {
    for_each_child([this, element_type](TSNode node) {
      if (kinds_.of(node) == Kind::kObject) candidate(element_type);
    });
  }

  // A pair with exactly two string children keyed "name" or "value" gives the entry's name or value.
  void candidate(std::string_view element_type) {
    Candidate found;
    for_each_child([this, &found](TSNode node) {
      if (kinds_.of(node) != Kind::kPair) return;
      std::array<TSNode, 2> strings{};
      std::size_t count = 0;
      for_each_child([this, &strings, &count](TSNode child) {
        if (kinds_.of(child) != Kind::kString) return;
        if (count < strings.size()) strings[count] = child;
        ++count;
      });
      if (count != 2) return;
      const std::string_view key = text_of(strings[0]);
      std::optional<Token>* slot = key == kNameKey ? &found.name : key == kValueKey ? &found.value : nullptr;
      if (slot == nullptr) return;
      const TSNode member = strings[1];
      Token token{text_of(member), 0, 0};
      token.start = positions_.at(ts_node_start_byte(member));
      token.end = positions_.at(ts_node_end_byte(member));
      *slot = token;
    });
    found.add_to(entries_, element_type);
  }

  std::string_view text_;
  KindTable kinds_;
  PositionCursor positions_;
  TSTreeCursor cursor_;  // owned; deleted with the walk
  std::vector<EntryView> entries_;
};

// ---------------------------------------------------------------- the fast path

// Byte classes inside a string token, following the grammar's string_content ([^\\"\n]+, NUL ending the
// token) and escape_sequence rules. A raw line feed is refused although the grammar can skip it as white
// space between two tokens of a string: such a string is left to the tree.
enum class StringByte : std::uint8_t { kPlain, kQuote, kBackslash, kRefused, kMultiByte };

constexpr std::array<StringByte, 256> make_string_bytes() {
  std::array<StringByte, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) table[b] = b < 0x80 ? StringByte::kPlain : StringByte::kMultiByte;
  table['"'] = StringByte::kQuote;
  table['\\'] = StringByte::kBackslash;
  table['\n'] = StringByte::kRefused;
  table[0] = StringByte::kRefused;
  return table;
}
constexpr std::array<StringByte, 256> kStringBytes = make_string_bytes();

// The letters the grammar accepts after a backslash; \u needs no hexadecimal digits after it.
constexpr bool is_escape_letter(char c) noexcept {
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'u': return true;
    default: return false;
  }
}

// The grammar's white space: /\s/, which its lexer takes as U+0009 to U+000D and U+0020.
constexpr bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// What may follow a number or a literal for the scanner to be sure the token ended there and the next
// one starts a separate token. (The grammar would also take `0 1` written `01` at the top level.)
constexpr bool ends_scalar(char c) noexcept { return is_space(c) || c == ',' || c == ']' || c == '}' || c == '/'; }

// Runs of the bytes that the scanner passes over one by one, sixteen at a time where SSE2 is there (every
// x86-64); both give the offset of the first byte at or after `i` that is not of the run (or the size),
// leaving every decision about that byte to the scanner.
// The bytes of a string token one at a time (see below): the portable path, and the tail of the SSE2 one.
inline std::size_t skip_string_bytes_bytewise(std::string_view s, std::size_t i, std::size_t& continuation) noexcept {
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\\' || c == '\n' || c == 0) return i;
    if ((static_cast<unsigned char>(c) & 0xC0u) == 0x80u) ++continuation;
  }
  return i;
}

#if defined(__SSE2__)
// Bytes of a string token in a text already known to be valid UTF-8: everything but '"', '\\', a line
// feed and NUL, the bytes of multi-byte characters included; adds the continuation bytes (0x80 to 0xBF)
// passed over to `continuation`.
inline std::size_t skip_string_bytes(std::string_view s, std::size_t i, std::size_t& continuation) noexcept {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  // Signed compare: 0x80 to 0xBF are -128 to -65, the only bytes below -64.
  const __m128i above_continuation = _mm_set1_epi8(-64);
  while (i + 16 <= s.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, line_feed), _mm_cmpeq_epi8(bytes, zero)));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stop));
    const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, above_continuation)));
    if (stops != 0) {
      const auto at = static_cast<unsigned>(__builtin_ctz(stops));
      continuation += static_cast<std::size_t>(__builtin_popcount(continuations & ((1u << at) - 1u)));
      return i + at;
    }
    continuation += static_cast<std::size_t>(__builtin_popcount(continuations));
    i += 16;
  }
  return skip_string_bytes_bytewise(s, i, continuation);
}
// White space between tokens: ' ' and U+0009 to U+000D.
inline std::size_t skip_spaces(std::string_view s, std::size_t i) noexcept {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i below_tab = _mm_set1_epi8('\t' - 1);
  const __m128i above_cr = _mm_set1_epi8('\r' + 1);
  while (i + 16 <= s.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // Signed compares: bytes of 0x80 and above are negative, so never between tab and carriage return.
    const __m128i control = _mm_and_si128(_mm_cmpgt_epi8(bytes, below_tab), _mm_cmplt_epi8(bytes, above_cr));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(bytes, space), control);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
  return i;
}
#else
inline std::size_t skip_string_bytes(std::string_view s, std::size_t i, std::size_t& continuation) noexcept {
  return skip_string_bytes_bytewise(s, i, continuation);
}
inline std::size_t skip_spaces(std::string_view s, std::size_t i) noexcept {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}
#endif

class FastScan {
 public:
  explicit FastScan(std::string_view text) : s_(text) {}

  std::optional<std::vector<EntryView>> run() && {
    if (s_.size() > kMaxTextBytes) return std::nullopt;
    // Checked once for the whole text, so that strings can be passed over without decoding them.
    if (!utils::text::is_valid_utf8(s_)) return std::nullopt;
    if (!scan_document()) return std::nullopt;
    return std::move(entries_);
  }

 private:
  enum class Type : std::uint8_t { kObject, kArray };
  // kTop: an object at the top level; kGroup: an array that is a member value of a kTop object;
  // kCandidate: an object in a kGroup array; kOther: anything else, never searched.
  enum class Role : std::uint8_t { kTop, kGroup, kCandidate, kOther };
  enum class Expect : std::uint8_t { kKeyOrClose, kKey, kColon, kValue, kValueOrClose, kCommaOrClose };
  enum class Member : std::uint8_t { kOther, kName, kValue };

  // Three bytes a level, so nesting as deep as the text allows costs at most three times the text. What
  // the searched containers collect lives beside the stack: a kTop object can only stand at the top
  // level, a kGroup array only right inside it and a kCandidate object only right inside that, so there
  // is at most one of each at a time.
  struct Frame {
    Type type;
    Role role;
    Expect expect;
  };

  // The code-point position of byte offset `byte`; valid for offsets up to the scan position, since all
  // continuation bytes before it have been counted.
  std::uint32_t position(std::size_t byte) const noexcept { return static_cast<std::uint32_t>(byte - continuation_); }

  // Skips one valid UTF-8 sequence at s_[i_] (a byte of 0x80 or above); false when it is not valid.
  bool skip_multi_byte() noexcept {
    std::size_t bad = 0;
    const std::size_t length = utils::text::utf8_sequence_length(s_, i_, &bad);
    if (length == 0) return false;
    continuation_ += length - 1;
    i_ += length;
    return true;
  }

  // White space and comments: `// ...` up to a line feed, `/* ... */` up to the first `*/`.
  // A NUL or invalid UTF-8 inside a comment, an unclosed block comment or a lone '/' refuse the text.
  bool skip_extras() noexcept {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (is_space(c)) {
        ++i_;
        i_ = skip_spaces(s_, i_);
        continue;
      }
      if (c != '/' || i_ + 1 >= s_.size()) return true;
      if (s_[i_ + 1] == '/') {
        i_ += 2;
        while (i_ < s_.size() && s_[i_] != '\n') {
          if (!comment_byte()) return false;
        }
      } else if (s_[i_ + 1] == '*') {
        i_ += 2;
        for (;;) {
          if (i_ >= s_.size()) return false;
          if (s_[i_] == '*' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
            i_ += 2;
            break;
          }
          if (!comment_byte()) return false;
        }
      } else {
        return true;  // left for the caller, which refuses it
      }
    }
    return true;
  }

  bool comment_byte() noexcept {
    const auto b = static_cast<unsigned char>(s_[i_]);
    if (b == 0) return false;
    if (b < 0x80) {
      ++i_;
      return true;
    }
    return skip_multi_byte();
  }

  // A string token starting at the '"' at s_[i_]; fills `token` and moves past the closing quote.
  bool scan_string(Token& token) noexcept {
    const std::size_t start = i_;
    token.start = position(start);
    ++i_;
    for (;;) {
      i_ = skip_string_bytes(s_, i_, continuation_);
      if (i_ >= s_.size()) return false;
      switch (kStringBytes[static_cast<unsigned char>(s_[i_])]) {
        case StringByte::kPlain: ++i_; break;
        case StringByte::kQuote:
          ++i_;
          token.text = s_.substr(start, i_ - start);
          token.end = position(i_);
          return true;
        case StringByte::kBackslash:
          if (i_ + 1 >= s_.size() || !is_escape_letter(s_[i_ + 1])) return false;
          i_ += 2;
          break;
        case StringByte::kRefused: return false;
        case StringByte::kMultiByte:
          if (!skip_multi_byte()) return false;
          break;
      }
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]*)?([eE]-?[0-9]+)? as the grammar's number token; no '+' anywhere.
  bool scan_number() noexcept {
    const auto digit_at = [this](std::size_t k) { return k < s_.size() && is_digit(s_[k]); };
    if (s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (digit_at(i_)) {
      while (digit_at(i_)) ++i_;
    } else {
      return false;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (digit_at(i_)) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && s_[i_] == '-') ++i_;
      if (!digit_at(i_)) return false;
      while (digit_at(i_)) ++i_;
    }
    return scalar_ended();
  }

  bool scan_literal() noexcept {
    for (const std::string_view word :
         {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (s_.substr(i_, word.size()) == word) {
        i_ += word.size();
        return scalar_ended();
      }
    }
    return false;
  }

  bool scalar_ended() const noexcept { return i_ == s_.size() || ends_scalar(s_[i_]); }

  // A value starting at s_[i_], in the container on top of the stack (or at the top level).
  bool scan_value() {
    Frame* parent = stack_.empty() ? nullptr : &stack_.back();
    const Role parent_role = parent != nullptr ? parent->role : Role::kOther;
    if (parent != nullptr) parent->expect = Expect::kCommaOrClose;
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      Role role = Role::kOther;
      if (c == '{' && parent == nullptr) role = Role::kTop;
      else if (c == '{' && parent_role == Role::kGroup) role = Role::kCandidate;
      else if (c == '[' && parent_role == Role::kTop) role = Role::kGroup;
      if (role == Role::kGroup) element_type_ = top_key_;
      if (role == Role::kCandidate) {
        member_ = Member::kOther;
        candidate_ = Candidate{};
      }
      ++i_;
      stack_.push_back(
          Frame{c == '{' ? Type::kObject : Type::kArray, role, c == '{' ? Expect::kKeyOrClose : Expect::kValueOrClose});
      return true;
    }
    if (c == '"') {
      Token token;
      if (!scan_string(token)) return false;
      if (parent_role == Role::kCandidate) {
        if (member_ == Member::kName) candidate_.name = token;
        else if (member_ == Member::kValue) candidate_.value = token;
      }
      return true;
    }
    if (c == '-' || is_digit(c)) return scan_number();
    return scan_literal();
  }

  bool scan_key(Frame& frame) {
    Token key;
    if (!scan_string(key)) return false;
    frame.expect = Expect::kColon;
    if (frame.role == Role::kTop) top_key_ = key.text;
    if (frame.role == Role::kCandidate) {
      member_ = key.text == kNameKey ? Member::kName : key.text == kValueKey ? Member::kValue : Member::kOther;
    }
    return true;
  }

  void close() {
    if (stack_.back().role == Role::kCandidate) candidate_.add_to(entries_, element_type_);
    ++i_;
    stack_.pop_back();
  }

  bool scan_document() {
    for (;;) {
      if (!skip_extras()) return false;
      if (i_ == s_.size()) return stack_.empty();
      const char c = s_[i_];
      if (stack_.empty()) {
        if (!scan_value()) return false;
        continue;
      }
      Frame& frame = stack_.back();
      const char closer = frame.type == Type::kObject ? '}' : ']';
      switch (frame.expect) {
        case Expect::kKeyOrClose:
          if (c == closer) close();
          else if (c != '"' || !scan_key(frame)) return false;
          break;
        case Expect::kKey:
          if (c != '"' || !scan_key(frame)) return false;
          break;
        case Expect::kColon:
          if (c != ':') return false;
          ++i_;
          frame.expect = Expect::kValue;
          break;
        case Expect::kValueOrClose:
          if (c == closer) close();
          else if (!scan_value()) return false;
          break;
        case Expect::kValue:
          if (!scan_value()) return false;
          break;
        case Expect::kCommaOrClose:
          if (c == closer) {
            close();
          } else if (c == ',') {
            ++i_;
            frame.expect = frame.type == Type::kObject ? Expect::kKey : Expect::kValue;
          } else {
            return false;
          }
          break;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t continuation_ = 0;  // UTF-8 continuation bytes in s_[0, i_)
  std::vector<Frame> stack_;
  std::string_view top_key_;        // the kTop object's current pair key
  std::string_view element_type_;   // the kGroup array's element type
  Member member_ = Member::kOther;  // which member the kCandidate object's current pair is
  Candidate candidate_;             // what the kCandidate object has collected
  std::vector<EntryView> entries_;
};

}  // namespace

const TSLanguage* json_language() noexcept { return tree_sitter_json(); }

std::string_view strip_quotes(std::string_view token) {
  if (token.starts_with('"')) token.remove_prefix(1);
  if (token.ends_with('"')) token.remove_suffix(1);
  return token;
}

std::vector<EntryView> find_entry_views_with_tree(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  if (parser == nullptr || text.size() > kMaxTextBytes) return {};
  std::unique_ptr<TSTree, TreeDeleter> tree;
  {
    const std::lock_guard<std::mutex> hold(parser_lock);
    // A parse never resumes an earlier, interrupted one: it starts from scratch with no old tree.
    ts_parser_reset(parser);
    ParseBudget budget{tree_sitter_bytes, static_cast<std::int64_t>(parse_budget(text.size()))};
    const TSInput input{&text, read_text, TSInputEncodingUTF8, nullptr};
    tree.reset(ts_parser_parse_with_options(parser, nullptr, input, TSParseOptions{&budget, over_budget}));
    // A parse stopped over its budget leaves its stacks and trees in the parser: release them now.
    if (tree == nullptr) ts_parser_reset(parser);
  }
  if (tree == nullptr) return {};  // no language set, or the parse went over its budget
  return TreeWalk(tree.get(), text).run();
}

std::vector<Entry> copies_of(const std::vector<EntryView>& views) {
  std::vector<Entry> entries;
  entries.reserve(views.size());
  for (const auto& view : views) {
    entries.push_back(Entry{std::string(view.full_element_type), std::string(view.name_full_text),
                            std::string(view.value_full_text), view.name_start, view.name_end, view.value_start,
                            view.value_end});
  }
  return entries;
}

std::vector<Entry> find_entries_with_tree(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  return copies_of(find_entry_views_with_tree(parser, parser_lock, text));
}

std::optional<std::vector<Entry>> find_entries_fast(std::string_view text) {
  auto views = FastScan(text).run();
  if (!views) return std::nullopt;
  return copies_of(*views);
}

std::vector<EntryView> find_entry_views(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  if (auto fast = FastScan(text).run()) return std::move(*fast);
  return find_entry_views_with_tree(parser, parser_lock, text);
}

std::vector<Entry> find_entries(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  return copies_of(find_entry_views(parser, parser_lock, text));
}

}  // namespace tessaly::references::element_json_file_reference
