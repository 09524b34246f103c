#include "references/element_json_file_reference/entry_search.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "utils/memory/byte_budget.h"
#include "utils/platform/memory.h"
#include "utils/text/utf8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define TESSALY_NEON 1
#endif

extern "C" const TSLanguage* tree_sitter_json(void);

namespace tessaly::references::element_json_file_reference {

namespace {

// Member keys of a candidate entry, compared with the key token exactly as written.
constexpr std::string_view kNameKey = "\"name\"";
constexpr std::string_view kValueKey = "\"value\"";
static_assert(kNameKey.size() >= 4 && kNameKey.size() <= 8 && kValueKey.size() >= 4 && kValueKey.size() <= 8);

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

std::int64_t usable_size(void* block) noexcept {
  return static_cast<std::int64_t>(utils::platform::usable_size(block));
}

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

// Stops a parse (tree-sitter asks every hundred or so steps) once it holds more than its budget, and
// notes the most it held.
struct ParseBudget {
  std::int64_t start;
  std::int64_t limit;
  std::int64_t peak = 0;

  std::int64_t note() noexcept {
    const std::int64_t held = tree_sitter_bytes - start;
    peak = std::max(peak, held);
    return held;
  }
};

bool over_budget(TSParseState* state) {
  auto* budget = static_cast<ParseBudget*>(state->payload);
  return budget->note() > budget->limit;
}

// A parse that held this much or more gives the memory it freed back to the system when it ends (see
// find_entry_views_with_tree); below it, what a parse frees is left for the next one on its thread.
constexpr std::int64_t kGiveBackAfterBytes = std::int64_t{64} << 20;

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

// ---------------------------------------------------------------- the fast path: what both readers share

// Small functions of the scan loops, always inlined into them.
#define TESSALY_SCAN_INLINE [[gnu::always_inline]] inline

// A reader's next() gives this when the text has no further token.
constexpr std::size_t kNoToken = std::numeric_limits<std::size_t>::max();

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

std::size_t scalar_end(std::string_view s, std::size_t i) noexcept {
  return i == s.size() || ends_scalar(s[i]) ? i : kNoToken;
}

// The end of the number at s[i]: -?(0|[1-9][0-9]*)(\.[0-9]*)?([eE]-?[0-9]+)? as the grammar's number
// token, with no '+' anywhere; kNoToken when there is none or something other than a separator follows.
std::size_t number_end(std::string_view s, std::size_t i) noexcept {
  const auto digit_at = [s](std::size_t k) { return k < s.size() && is_digit(s[k]); };
  if (s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (digit_at(i)) {
    while (digit_at(i)) ++i;
  } else {
    return kNoToken;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit_at(i)) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && s[i] == '-') ++i;
    if (!digit_at(i)) return kNoToken;
    while (digit_at(i)) ++i;
  }
  return scalar_end(s, i);
}

// The end of the literal true, false or null at s[i], followed by a separator; else kNoToken.
std::size_t literal_end(std::string_view s, std::size_t i) noexcept {
  for (const std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
    if (s.substr(i, word.size()) == word) return scalar_end(s, i + word.size());
  }
  return kNoToken;
}

// Passes over one valid UTF-8 sequence at s[i] (a byte of 0x80 or above), adding its continuation bytes
// to `continuation`; kNoToken when it is not valid.
std::size_t multi_byte_end(std::string_view s, std::size_t i, std::size_t& continuation) noexcept {
  std::size_t bad = 0;
  const std::size_t length = utils::text::utf8_sequence_length(s, i, &bad);
  if (length == 0) return kNoToken;
  continuation += length - 1;
  return i + length;
}

// A comment at the '/' at s[i]: `// ...` up to a line feed (or the end), `/* ... */` up to the first
// `*/`. Gives the offset just after it and adds its continuation bytes to `continuation`; kNoToken for a
// lone '/', an unclosed block comment, or a NUL or invalid UTF-8 inside.
std::size_t comment_end(std::string_view s, std::size_t i, std::size_t& continuation) noexcept {
  if (i + 1 >= s.size() || (s[i + 1] != '/' && s[i + 1] != '*')) return kNoToken;
  const bool block = s[i + 1] == '*';
  i += 2;
  for (;;) {
    if (i >= s.size()) return block ? kNoToken : i;
    const auto b = static_cast<unsigned char>(s[i]);
    if (!block && b == '\n') return i;
    if (block && b == '*' && i + 1 < s.size() && s[i + 1] == '/') return i + 2;
    if (b == 0) return kNoToken;
    if (b < 0x80) {
      ++i;
    } else if ((i = multi_byte_end(s, i, continuation)) == kNoToken) {
      return kNoToken;
    }
  }
}

// ---------------------------------------------------------------- reading byte by byte (any machine)

// The portable reader: white space and comments skipped and string tokens followed one byte at a time.
// Strings follow the grammar's string_content ([^\\"\n]+, NUL ending the token) and escape_sequence
// rules; a raw line feed is refused although the grammar can skip it as white space between two tokens
// of a string: such a string is left to the tree.
class ByteReader {
 public:
  explicit ByteReader(std::string_view text) : s_(text) {}

  // Checked once for the whole text, so that string bytes need no decoding.
  bool start() const noexcept { return utils::text::is_valid_utf8(s_); }

  // The offset of the next token (kNoToken at the end of the text); false refuses the text.
  bool next(std::size_t& at) noexcept {
    for (;;) {
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
      if (i_ == s_.size()) {
        at = kNoToken;
        return true;
      }
      if (s_[i_] != '/') {
        at = i_;
        return true;
      }
      i_ = comment_end(s_, i_, continuation_);
      if (i_ == kNoToken) return false;
    }
  }

  // The closing quote of the string token whose opening quote next() just gave; false refuses the text.
  bool string_end(std::size_t open, std::size_t& close) noexcept {
    std::size_t i = open + 1;
    for (;;) {
      if (i >= s_.size()) return false;
      const char c = s_[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= s_.size() || !is_escape_letter(s_[i + 1])) return false;
        i += 2;
      } else if (c == '\n' || c == 0) {
        return false;
      } else {
        continuation_ += (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
        ++i;
      }
    }
    close = i;
    i_ = i + 1;
    return true;
  }

  // The token that next() gave ends just before `byte`.
  void skip_to(std::size_t byte) noexcept { i_ = byte; }

  // The code-point position of the offset that next() or string_end() gave last.
  std::uint32_t position(std::size_t byte) const noexcept { return static_cast<std::uint32_t>(byte - continuation_); }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t continuation_ = 0;  // UTF-8 continuation bytes in s_[0, i_)
};

// ---------------------------------------------------------------- reading 64 bytes at a time

// One bit per byte of a block of 64 bytes (bit k for the byte at offset k): the classes the reader needs
// for every block, and `rare`, the bytes that most blocks of an element file do not hold.
struct BlockBits {
  std::uint64_t quote, space, op, line_feed;
  std::uint64_t rare;  // a backslash, a slash, NUL or a byte of 0x80 and above
};

// The rare bytes one by one, read only for a block that holds some.
struct RareBits {
  std::uint64_t backslash, slash, nul, high;
};

// The classes UTF-8 validation needs, read only for blocks with bytes of 0x80 and above.
struct Utf8Bits {
  std::uint64_t continuation;  // 0x80 to 0xBF
  std::uint64_t lead3, lead4;  // 0xE0 and above, 0xF0 and above
  std::uint64_t special;       // the lead bytes below, and those that begin no sequence
};

// The lead bytes whose second byte has a narrower range than 80 to BF, and those that begin no sequence
// at all: read only for a block that holds one of them (or follows one ending in one).
struct LeadBits {
  std::uint64_t bad_lead;  // 0xC0, 0xC1 and 0xF5 to 0xFF
  std::uint64_t e0, ed, f0, f4;
  std::uint64_t below_a0, below_90;  // 0x80 to 0x9F, 0x80 to 0x8F
};

// Bit counts without the POPCNT instruction, which x86-64 does not always have.
TESSALY_SCAN_INLINE constexpr int popcount_portable(std::uint64_t x) noexcept {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// The bits whose offsets lie below `k` (0 to 64).
TESSALY_SCAN_INLINE constexpr std::uint64_t below(unsigned k) noexcept {
  return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
}

// Bit k set when an odd number of bits 0..k of `x` are.
TESSALY_SCAN_INLINE constexpr std::uint64_t prefix_xor(std::uint64_t x) noexcept {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// The token starts of a text, found block by block: for each block the classes of its bytes (by
// Classifier: SSE2, AVX2 or NEON), which bytes are escaped, which lie inside strings (a running XOR of the
// unescaped quotes), which are operators outside strings, and where each number or literal begins. The
// bits of these starts and of every unescaped quote are then given out in order. What carries from one
// block to the next: whether it ends inside a string, after an escaping backslash, within a number or
// literal, or within a multi-byte character. A comment outside strings ends the block's bits before it;
// it is passed over byte by byte and the next block starts after it, carrying nothing.
template <typename Classifier>
class BlockReader {
 public:
  explicit BlockReader(std::string_view text) : s_(text) {}

  static bool start() noexcept { return true; }  // UTF-8 is checked block by block

  TESSALY_SCAN_INLINE bool next(std::size_t& at) noexcept {
    while (bits_ == 0) {
      if (!advance()) return false;
      if (base_ == kNoToken) {
        at = kNoToken;
        return true;
      }
    }
    at = base_ + static_cast<std::size_t>(__builtin_ctzll(bits_));
    bits_ &= bits_ - 1;
    return true;
  }

  // Inside a string no byte starts a token, so the next bit is its closing quote, if there is one.
  TESSALY_SCAN_INLINE bool string_end(std::size_t, std::size_t& close) noexcept {
    return next(close) && close != kNoToken;
  }

  static void skip_to(std::size_t) noexcept {}  // the bytes of a token start nothing

  TESSALY_SCAN_INLINE std::uint32_t position(std::size_t byte) const noexcept {
    std::size_t continuation = continuation_before_;
    if (continuation_ != 0) {
      continuation +=
          static_cast<std::size_t>(popcount_portable(continuation_ & below(static_cast<unsigned>(byte - base_))));
    }
    return static_cast<std::uint32_t>(byte - continuation);
  }

 private:
  // Classifies the next block and sets bits_ to its token starts (which may be none); base_ becomes
  // kNoToken after the last block. False refuses the text. Once a block, out of line: the AVX2 reader
  // compiles it, and only it, for AVX2 (below).
  bool advance() noexcept;

  TESSALY_SCAN_INLINE bool advance_block() noexcept {
    continuation_before_ = continuation_after_;
    if (comment_ != kNoToken) {
      // The carries begin anew after a comment: it can only stand outside strings, and it ends on an
      // ASCII byte.
      next_ = comment_end(s_, comment_, continuation_before_);
      if (next_ == kNoToken) return false;
      comment_ = kNoToken;
      carry_ = Carry{};
    }
    continuation_ = 0;
    if (next_ >= s_.size()) {
      base_ = kNoToken;
      // A multi-byte character cut off by the end of the text.
      return carry_.expected == 0;
    }
    base_ = next_;
    const char* bytes = s_.data() + base_;
    std::array<char, 64> padded;
    if (s_.size() - base_ < 64) {
      // The last block: spaces after the text start no token and continue no character.
      padded.fill(' ');
      std::copy(bytes, s_.data() + s_.size(), padded.data());
      bytes = padded.data();
    }
    const BlockBits b = Classifier::classify(bytes);
    const RareBits r = b.rare != 0 ? Classifier::rare(bytes) : RareBits{};
    next_ = base_ + 64;

    std::uint64_t escaped = 0;
    const std::uint64_t bad_escapes = (r.backslash | carry_.escaped) != 0 ? escapes(r.backslash, escaped) : 0;
    const std::uint64_t quote = b.quote & ~escaped;
    // From each opening quote up to (not including) its closing quote.
    const std::uint64_t inside = prefix_xor(quote) ^ carry_.inside;
    const std::uint64_t outside = ~(inside | quote);
    std::uint64_t region = ~std::uint64_t{0};
    if (const std::uint64_t slash = r.slash & outside; slash != 0) {
      const auto at = static_cast<unsigned>(__builtin_ctzll(slash));
      comment_ = base_ + at;
      region = below(at);
    }
    // A line feed or NUL inside a string; a backslash or non-ASCII byte outside strings; an escape the
    // grammar does not know.
    const std::uint64_t stop = b.line_feed | r.nul;
    if ((((inside & ~quote & stop) | (outside & (r.backslash | r.high)) | bad_escapes) & region) != 0) return false;
    if ((r.high | carry_.expected) != 0 && !valid_utf8(bytes, r.high, region)) return false;
    continuation_after_ = continuation_before_ + static_cast<std::size_t>(Classifier::popcount(continuation_ & region));

    const std::uint64_t scalar = outside & ~(b.op | b.space);
    const std::uint64_t scalar_starts = scalar & ~((scalar << 1) | carry_.scalar);
    bits_ = ((outside & b.op) | quote | scalar_starts) & region;
    carry_.inside = static_cast<std::uint64_t>(-static_cast<std::int64_t>(inside >> 63));
    carry_.scalar = scalar >> 63;
    return true;
  }

  // The bytes of the block that an escaping backslash escapes, into `escaped`: the byte after each
  // backslash that is not itself escaped (and the carry for a block that ends with an escaping
  // backslash). Gives the escaping backslashes whose next byte is no letter the grammar takes after a
  // backslash; they refuse the text unless a comment holds them (outside strings and comments any
  // backslash refuses it).
  std::uint64_t escapes(std::uint64_t backslash, std::uint64_t& escaped) noexcept {
    std::uint64_t bad = 0;
    escaped = carry_.escaped;
    backslash &= ~carry_.escaped;
    carry_.escaped = 0;
    while (backslash != 0) {
      const auto at = static_cast<unsigned>(__builtin_ctzll(backslash));
      const std::size_t letter = base_ + at + 1;
      if (letter >= s_.size() || !is_escape_letter(s_[letter])) bad |= std::uint64_t{1} << at;
      if (at == 63) {
        carry_.escaped = 1;
        break;
      }
      escaped |= std::uint64_t{1} << (at + 1);
      backslash &= ~(std::uint64_t{3} << at);  // an escaped backslash escapes nothing
    }
    return bad;
  }

  // Every lead byte is followed by exactly the continuation bytes its sequence needs, and no other byte
  // is a continuation byte; no lead byte begins an overlong form, a surrogate or a code point above
  // U+10FFFF. Keeps the continuation bits for positions.
  TESSALY_SCAN_INLINE bool valid_utf8(const char* bytes, std::uint64_t high, std::uint64_t region) noexcept {
    const Utf8Bits u = Classifier::utf8(bytes);
    // Only the lead bytes before a comment: the comment's own characters are checked as it is passed over.
    const std::uint64_t lead2 = high & ~u.continuation & region;
    const std::uint64_t lead3 = u.lead3 & region, lead4 = u.lead4 & region;
    const std::uint64_t expected = (lead2 << 1) | (lead3 << 2) | (lead4 << 3) | carry_.expected;
    if (((u.continuation ^ expected) & region) != 0 || (expected & ~region) != 0) return false;
    carry_.expected = (lead2 >> 63) | (lead3 >> 62) | (lead4 >> 61);
    continuation_ = u.continuation;
    if ((u.special | carry_.e0 | carry_.ed | carry_.f0 | carry_.f4) != 0) {
      const LeadBits l = Classifier::leads(bytes);
      std::uint64_t bad = l.bad_lead;
      bad |= ((l.e0 << 1) | carry_.e0) & l.below_a0;   // E0 takes A0 to BF: no overlong form
      bad |= ((l.ed << 1) | carry_.ed) & ~l.below_a0;  // ED takes 80 to 9F: no surrogate
      bad |= ((l.f0 << 1) | carry_.f0) & l.below_90;   // F0 takes 90 to BF: no overlong form
      bad |= ((l.f4 << 1) | carry_.f4) & ~l.below_90;  // F4 takes 80 to 8F: nothing above U+10FFFF
      if ((bad & region) != 0) return false;
      carry_.e0 = l.e0 >> 63;
      carry_.ed = l.ed >> 63;
      carry_.f0 = l.f0 >> 63;
      carry_.f4 = l.f4 >> 63;
    }
    return true;
  }

  // What the block before passes on, each as bits of the next block.
  struct Carry {
    std::uint64_t inside = 0;                      // all ones when it ended inside a string
    std::uint64_t escaped = 0;                     // bit 0 when its last byte is an escaping backslash
    std::uint64_t scalar = 0;                      // bit 0 when its last byte is part of a number or literal
    std::uint64_t expected = 0;                    // continuation bytes still owed to its last lead bytes
    std::uint64_t e0 = 0, ed = 0, f0 = 0, f4 = 0;  // bit 0 when it ended with that lead byte
  };

  std::string_view s_;
  std::size_t next_ = 0;                 // where the next block starts
  std::size_t base_ = 0;                 // where the current block starts; kNoToken after the last
  std::size_t comment_ = kNoToken;       // a comment that ends the current block's bits
  std::uint64_t bits_ = 0;               // the current block's token starts not yet given out
  std::uint64_t continuation_ = 0;       // the current block's continuation bytes
  std::size_t continuation_before_ = 0;  // continuation bytes before the current block
  std::size_t continuation_after_ = 0;   // ... and up to its end or its comment
  Carry carry_;
};

template <typename Classifier>
bool BlockReader<Classifier>::advance() noexcept {
  return advance_block();
}

// The byte classes of a block, from vectors of 16, 32 or 64 bytes (Vector: Sse2Vector, Avx2Vector or
// NeonVector).
// Compares are signed: bytes of 0x80 and above are -128 to -1, and a vector's bits() are the top bits
// of its bytes.
template <typename Vector>
struct Classifier {
  static constexpr unsigned kVectors = 64 / Vector::kBytes;

  // Calls `add(vector, offset)` for each vector of the block at `p`.
  template <typename Add>
  TESSALY_SCAN_INLINE static void each(const char* p, Add&& add) noexcept {
    for (unsigned k = 0; k < kVectors; ++k) add(Vector::load(p + Vector::kBytes * k), Vector::kBytes * k);
  }
  TESSALY_SCAN_INLINE static Vector splat(int byte) noexcept { return Vector::splat(static_cast<char>(byte)); }

  TESSALY_SCAN_INLINE static BlockBits classify(const char* p) noexcept {
    BlockBits r{};
    each(p, [&r](Vector b, unsigned at) {
      // '[' and ']' are '{' and '}' without bit 5.
      const Vector folded = b | splat(0x20);
      r.quote |= (b == splat('"')).bits() << at;
      r.op |= ((folded == splat('{')) | (folded == splat('}')) | (b == splat(':')) | (b == splat(','))).bits() << at;
      r.space |= ((b == splat(' ')) | ((b > splat('\t' - 1)) & (splat('\r' + 1) > b))).bits() << at;
      r.line_feed |= (b == splat('\n')).bits() << at;
      r.rare |= ((b == splat('\\')) | (b == splat('/')) | (b == splat(0)) | b).bits() << at;
    });
    return r;
  }

  TESSALY_SCAN_INLINE static RareBits rare(const char* p) noexcept {
    RareBits r{};
    each(p, [&r](Vector b, unsigned at) {
      r.backslash |= (b == splat('\\')).bits() << at;
      r.slash |= (b == splat('/')).bits() << at;
      r.nul |= (b == splat(0)).bits() << at;
      r.high |= b.bits() << at;
    });
    return r;
  }

  TESSALY_SCAN_INLINE static Utf8Bits utf8(const char* p) noexcept {
    Utf8Bits r{};
    each(p, [&r](Vector b, unsigned at) {
      const std::uint64_t high = b.bits();
      r.continuation |= (splat(0xC0) > b).bits() << at;
      r.lead3 |= ((b > splat(0xDF)).bits() & high) << at;
      r.lead4 |= ((b > splat(0xEF)).bits() & high) << at;
      r.special |= ((b == splat(0xE0)) | (b == splat(0xED)) | (b == splat(0xF0)) | (b == splat(0xF4)) |
                    (b == splat(0xC0)) | (b == splat(0xC1)))
                       .bits()
                   << at;
      r.special |= ((b > splat(0xF4)).bits() & high) << at;
    });
    return r;
  }

  TESSALY_SCAN_INLINE static LeadBits leads(const char* p) noexcept {
    LeadBits r{};
    each(p, [&r](Vector b, unsigned at) {
      r.bad_lead |= (((b == splat(0xC0)) | (b == splat(0xC1))).bits() | ((b > splat(0xF4)).bits() & b.bits())) << at;
      r.e0 |= (b == splat(0xE0)).bits() << at;
      r.ed |= (b == splat(0xED)).bits() << at;
      r.f0 |= (b == splat(0xF0)).bits() << at;
      r.f4 |= (b == splat(0xF4)).bits() << at;
      r.below_a0 |= (splat(0xA0) > b).bits() << at;
      r.below_90 |= (splat(0x90) > b).bits() << at;
    });
    return r;
  }

  TESSALY_SCAN_INLINE static int popcount(std::uint64_t x) noexcept { return Vector::popcount(x); }
};

#if defined(__SSE2__)
// Sixteen bytes with SSE2, which every x86-64 processor has.
struct Sse2Vector {
  static constexpr unsigned kBytes = 16;
  __m128i v;

  TESSALY_SCAN_INLINE static Sse2Vector load(const char* p) noexcept {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  TESSALY_SCAN_INLINE static Sse2Vector splat(char byte) noexcept { return {_mm_set1_epi8(byte)}; }
  TESSALY_SCAN_INLINE std::uint64_t bits() const noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
  }
  TESSALY_SCAN_INLINE friend Sse2Vector operator==(Sse2Vector a, Sse2Vector b) noexcept {
    return {_mm_cmpeq_epi8(a.v, b.v)};
  }
  TESSALY_SCAN_INLINE friend Sse2Vector operator>(Sse2Vector a, Sse2Vector b) noexcept {
    return {_mm_cmpgt_epi8(a.v, b.v)};
  }
  TESSALY_SCAN_INLINE friend Sse2Vector operator|(Sse2Vector a, Sse2Vector b) noexcept {
    return {_mm_or_si128(a.v, b.v)};
  }
  TESSALY_SCAN_INLINE friend Sse2Vector operator&(Sse2Vector a, Sse2Vector b) noexcept {
    return {_mm_and_si128(a.v, b.v)};
  }
  // Without the POPCNT instruction, which not every x86-64 processor has.
  TESSALY_SCAN_INLINE static int popcount(std::uint64_t x) noexcept { return popcount_portable(x); }
};
using Sse2Classifier = Classifier<Sse2Vector>;
#endif

#if defined(__x86_64__)
#define TESSALY_AVX2 __attribute__((target("avx2,popcnt")))

// Thirty-two bytes with AVX2, for processors that have it (checked when the module loads). Its functions
// can only be inlined into functions compiled for AVX2 too.
struct Avx2Vector {
  static constexpr unsigned kBytes = 32;
  __m256i v;

  TESSALY_AVX2 static inline Avx2Vector load(const char* p) noexcept {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  TESSALY_AVX2 static inline Avx2Vector splat(char byte) noexcept { return {_mm256_set1_epi8(byte)}; }
  TESSALY_AVX2 inline std::uint64_t bits() const noexcept {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
  }
  TESSALY_AVX2 friend inline Avx2Vector operator==(Avx2Vector a, Avx2Vector b) noexcept {
    return {_mm256_cmpeq_epi8(a.v, b.v)};
  }
  TESSALY_AVX2 friend inline Avx2Vector operator>(Avx2Vector a, Avx2Vector b) noexcept {
    return {_mm256_cmpgt_epi8(a.v, b.v)};
  }
  TESSALY_AVX2 friend inline Avx2Vector operator|(Avx2Vector a, Avx2Vector b) noexcept {
    return {_mm256_or_si256(a.v, b.v)};
  }
  TESSALY_AVX2 friend inline Avx2Vector operator&(Avx2Vector a, Avx2Vector b) noexcept {
    return {_mm256_and_si256(a.v, b.v)};
  }
  TESSALY_AVX2 static inline int popcount(std::uint64_t x) noexcept { return __builtin_popcountll(x); }
};
using Avx2Classifier = Classifier<Avx2Vector>;

// Flattened, so that the classifier's functions, which are compiled for AVX2 and can only be inlined
// into a function that is too, run inline.
template <>
[[gnu::flatten]] TESSALY_AVX2 bool BlockReader<Avx2Classifier>::advance() noexcept {
  return advance_block();
}
#endif

#if defined(TESSALY_NEON)
// The whole block of 64 bytes with NEON, which every aarch64 processor has, as four registers of sixteen
// bytes loaded de-interleaved: register k holds the bytes at offsets k, k + 4, k + 8 and so on. A byte's
// class does not depend on where it sits, and the de-interleaved order is what makes the block's bits
// cheap: NEON has no instruction that gathers the top bit of each byte, but three shift-and-insert steps
// put the top bits of the four registers side by side in each byte (register k at bit k and at bit k + 4)
// and one narrowing shift keeps four of them from each byte, which are then the bits of offsets 4i to
// 4i + 3 in their order.
struct NeonVector {
  static constexpr unsigned kBytes = 64;
  uint8x16x4_t v;

  TESSALY_SCAN_INLINE static NeonVector load(const char* p) noexcept {
    return {vld4q_u8(reinterpret_cast<const std::uint8_t*>(p))};
  }
  TESSALY_SCAN_INLINE static NeonVector splat(char byte) noexcept {
    const uint8x16_t b = vdupq_n_u8(static_cast<std::uint8_t>(byte));
    return {{{b, b, b, b}}};
  }
  TESSALY_SCAN_INLINE std::uint64_t bits() const noexcept {
    const uint8x16_t low = vsriq_n_u8(v.val[1], v.val[0], 1);   // bit 7: register 1, bit 6: register 0
    const uint8x16_t high = vsriq_n_u8(v.val[3], v.val[2], 1);  // bit 7: register 3, bit 6: register 2
    const uint8x16_t four = vsriq_n_u8(high, low, 2);           // bits 7 to 4: registers 3 to 0
    const uint8x16_t twice = vsriq_n_u8(four, four, 4);         // ... and again in bits 3 to 0
    // Byte i of the result: bits 7 to 4 of byte 2i (as its low half) and bits 3 to 0 of byte 2i + 1.
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(twice), 4)), 0);
  }
  template <typename Op>
  TESSALY_SCAN_INLINE static NeonVector each(NeonVector a, NeonVector b, Op op) noexcept {
    return {{{op(a.v.val[0], b.v.val[0]), op(a.v.val[1], b.v.val[1]), op(a.v.val[2], b.v.val[2]),
              op(a.v.val[3], b.v.val[3])}}};
  }
  TESSALY_SCAN_INLINE friend NeonVector operator==(NeonVector a, NeonVector b) noexcept {
    return each(a, b, [](uint8x16_t x, uint8x16_t y) { return vceqq_u8(x, y); });
  }
  TESSALY_SCAN_INLINE friend NeonVector operator>(NeonVector a, NeonVector b) noexcept {
    return each(a, b,
                [](uint8x16_t x, uint8x16_t y) { return vcgtq_s8(vreinterpretq_s8_u8(x), vreinterpretq_s8_u8(y)); });
  }
  TESSALY_SCAN_INLINE friend NeonVector operator|(NeonVector a, NeonVector b) noexcept {
    return each(a, b, [](uint8x16_t x, uint8x16_t y) { return vorrq_u8(x, y); });
  }
  TESSALY_SCAN_INLINE friend NeonVector operator&(NeonVector a, NeonVector b) noexcept {
    return each(a, b, [](uint8x16_t x, uint8x16_t y) { return vandq_u8(x, y); });
  }
  // aarch64 counts bits with a NEON instruction.
  TESSALY_SCAN_INLINE static int popcount(std::uint64_t x) noexcept { return __builtin_popcountll(x); }
};
using NeonClassifier = Classifier<NeonVector>;
#endif

// ---------------------------------------------------------------- the scan over the tokens

// The search over the token starts a Reader gives, written as the layout it looks for: the top-level
// values, each top-level object's members, the element groups among them, and the candidate entries in
// each group; every other container is passed over by skip_container with a stack of its own. Each token
// is checked where it stands: the punctuation, strings, numbers and literals as the grammar reads them;
// the Reader has checked UTF-8, the bytes inside strings and the escapes.
template <typename Reader>
class EntryScan {
 public:
  explicit EntryScan(std::string_view text) : s_(text), reader_(text) {}

  std::optional<std::vector<EntryView>> run() && {
    if (s_.size() > kMaxTextBytes || !reader_.start()) return std::nullopt;
    // Element files run about 60 to 200 bytes an entry.
    entries_.reserve(s_.size() / 128);
    if (!document()) return std::nullopt;
    return std::move(entries_);
  }

 private:
  // The first byte of the next token, its offset into `at`; 0 at the end of the text (`at` is then
  // kNoToken) or when the reader refuses the text (which sets refused_). No token of an accepted text
  // starts with a NUL.
  TESSALY_SCAN_INLINE char take(std::size_t& at) noexcept {
    if (!reader_.next(at)) {
      refused_ = true;
      at = kNoToken;
    }
    return at == kNoToken ? '\0' : s_[at];
  }

  // The token at `at` is one byte long.
  TESSALY_SCAN_INLINE void took(std::size_t at) noexcept { reader_.skip_to(at + 1); }

  // The string token whose opening quote is at `open`, from its opening to its closing quote.
  TESSALY_SCAN_INLINE bool string(std::size_t open, std::string_view& text) noexcept {
    std::size_t close = 0;
    if (!reader_.string_end(open, close)) return false;
    text = std::string_view(s_.data() + open, close + 1 - open);
    return true;
  }

  // Whether `text` is `word`, a key of four to eight bytes: two overlapping four-byte compares, where
  // the compiler would call memcmp.
  TESSALY_SCAN_INLINE static bool is(std::string_view text, std::string_view word) noexcept {
    const auto load = [](const char* p) {
      std::uint32_t word32 = 0;
      std::memcpy(&word32, p, sizeof word32);
      return word32;
    };
    const std::size_t n = word.size();
    return text.size() == n && load(text.data()) == load(word.data()) &&
           load(text.data() + n - 4) == load(word.data() + n - 4);
  }

  // A string, number or literal starting with `c` at `at` (never a container).
  TESSALY_SCAN_INLINE bool scalar(std::size_t at, char c) noexcept {
    if (c == '"') {
      std::string_view ignored;
      return string(at, ignored);
    }
    if (c == '\0') return false;
    const std::size_t end = (c == '-' || is_digit(c)) ? number_end(s_, at) : literal_end(s_, at);
    if (end == kNoToken) return false;
    reader_.skip_to(end);
    return true;
  }

  // Any value that is not searched.
  bool value(std::size_t at, char c) { return (c == '{' || c == '[') ? skip_container(at) : scalar(at, c); }

  // Top-level values follow one another with nothing between them; each object among them is searched.
  bool document() {
    for (;;) {
      std::size_t at = 0;
      const char c = take(at);
      if (at == kNoToken) return !refused_;
      if (!(c == '{' ? top_object(at) : value(at, c))) return false;
    }
  }

  // The members of the container whose opening bracket is at `at` and whose closer is `closer`, each
  // read by `member(t, c)` from its first token: a comma between two members, none after the last.
  template <typename Member>
  TESSALY_SCAN_INLINE bool members(std::size_t at, char closer, Member&& member) {
    took(at);
    std::size_t t = 0;
    char c = take(t);
    if (c != closer) {
      for (;;) {
        if (!member(t, c)) return false;
        c = take(t);
        if (c == closer) break;
        if (c != ',') return false;
        took(t);
        c = take(t);
      }
    }
    took(t);
    return true;
  }

  // The key of an object member, starting with `c` at `t`, and the colon after it; `t` and `c` move on to
  // the member's value.
  TESSALY_SCAN_INLINE bool key(std::size_t& t, char& c, std::string_view& text) {
    if (c != '"' || !string(t, text) || take(t) != ':') return false;
    took(t);
    c = take(t);
    return true;
  }

  // A top-level object: each member whose value is an array is an element group, its key the type.
  bool top_object(std::size_t at) {
    return members(at, '}', [this](std::size_t t, char c) {
      std::string_view type;
      return key(t, c, type) && (c == '[' ? group(t, type) : value(t, c));
    });
  }

  // An element group: each object in it is a candidate entry.
  bool group(std::size_t at, std::string_view element_type) {
    return members(at, ']', [this, element_type](std::size_t t, char c) {
      return c == '{' ? candidate(t, element_type) : value(t, c);
    });
  }

  // A candidate entry: its string members keyed "name" and "value" as written, a later one replacing an
  // earlier one; an entry when it has both.
  bool candidate(std::size_t at, std::string_view element_type) {
    Candidate found;
    const bool read = members(at, '}', [this, &found](std::size_t t, char c) {
      std::string_view name;
      if (!key(t, c, name)) return false;
      std::optional<Token>* slot = is(name, kNameKey) ? &found.name : is(name, kValueKey) ? &found.value : nullptr;
      if (c != '"' || slot == nullptr) return value(t, c);
      Token token;
      token.start = reader_.position(t);
      std::size_t close = 0;
      if (!reader_.string_end(t, close)) return false;
      token.text = std::string_view(s_.data() + t, close + 1 - t);
      token.end = reader_.position(close) + 1;  // a quotation mark is one code point
      *slot = token;
      return true;
    });
    if (read) found.add_to(entries_, element_type);
    return read;
  }

  // A container that is not searched, from its opening bracket at `at`: nesting of any depth is followed
  // with one byte a level.
  bool skip_container(std::size_t at) {
    enum class State : std::uint8_t { kStart, kMember, kAfter };  // after the bracket, a comma, a member
    objects_.clear();
    objects_.push_back(s_[at] == '{');
    took(at);
    std::size_t t = 0;
    char c = take(t);
    State state = State::kStart;
    for (;;) {
      const bool object = objects_.back() != 0;
      if (state != State::kMember && c == (object ? '}' : ']')) {
        took(t);
        objects_.pop_back();
        if (objects_.empty()) return true;
        c = take(t);
        state = State::kAfter;
        continue;
      }
      if (state == State::kAfter) {
        if (c != ',') return false;
        took(t);
        c = take(t);
        state = State::kMember;
        continue;
      }
      if (object) {
        std::string_view key;
        if (c != '"' || !string(t, key)) return false;
        if (take(t) != ':') return false;
        took(t);
        c = take(t);
      }
      if (c == '{' || c == '[') {
        objects_.push_back(c == '{');
        took(t);
        state = State::kStart;
      } else {
        if (!scalar(t, c)) return false;
        state = State::kAfter;
      }
      c = take(t);
    }
  }

  std::string_view s_;
  Reader reader_;
  bool refused_ = false;
  std::vector<std::uint8_t> objects_;  // skip_container's stack: 1 for an object, 0 for an array
  std::vector<EntryView> entries_;
};

// One entry function per kernel.
std::optional<std::vector<EntryView>> scan_portable(std::string_view text) { return EntryScan<ByteReader>(text).run(); }

#if defined(__SSE2__)
std::optional<std::vector<EntryView>> scan_sse2(std::string_view text) {
  return EntryScan<BlockReader<Sse2Classifier>>(text).run();
}
#endif

#if defined(__x86_64__)
std::optional<std::vector<EntryView>> scan_avx2(std::string_view text) {
  return EntryScan<BlockReader<Avx2Classifier>>(text).run();
}
#endif

#if defined(TESSALY_NEON)
std::optional<std::vector<EntryView>> scan_neon(std::string_view text) {
  return EntryScan<BlockReader<NeonClassifier>>(text).run();
}
#endif

bool has_avx2() noexcept {
#if defined(__x86_64__)
  // Also usable before any constructor of the program ran.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

}  // namespace

const TSLanguage* json_language() noexcept { return tree_sitter_json(); }

std::string_view strip_quotes(std::string_view token) {
  if (token.starts_with('"')) token.remove_prefix(1);
  if (token.ends_with('"')) token.remove_suffix(1);
  return token;
}

utils::memory::ByteBudget& tree_parses() noexcept {
  // Never destroyed: a parse on a pool thread may still be waiting for its turn while the process exits.
  static auto* budget = new utils::memory::ByteBudget(kParseBytesInFlight);
  return *budget;
}

std::vector<EntryView> find_entry_views_with_tree(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  if (parser == nullptr || text.size() > kMaxTextBytes) return {};
  // Held until the tree is freed, and taken before the parser's lock, so that no lock is held while the
  // parse waits for its turn.
  const utils::memory::HeldBytes turn(tree_parses(), parse_budget(text.size()));
  std::vector<EntryView> entries;
  std::int64_t peak = 0;
  {
    std::unique_ptr<TSTree, TreeDeleter> tree;
    {
      const std::lock_guard<std::mutex> hold(parser_lock);
      // A parse never resumes an earlier, interrupted one: it starts from scratch with no old tree.
      ts_parser_reset(parser);
      ParseBudget budget{tree_sitter_bytes, static_cast<std::int64_t>(parse_budget(text.size()))};
      const TSInput input{&text, read_text, TSInputEncodingUTF8, nullptr};
      tree.reset(ts_parser_parse_with_options(parser, nullptr, input, TSParseOptions{&budget, over_budget}));
      budget.note();
      peak = budget.peak;
      // A parse stopped over its budget leaves its stacks and trees in the parser: release them now.
      if (tree == nullptr) ts_parser_reset(parser);
    }
    // No tree: no language set, or the parse went over its budget; no entries.
    if (tree != nullptr) entries = TreeWalk(tree.get(), text).run();
  }
  // What the parse freed stays in this thread's malloc arena, where a parse on another thread cannot use
  // it: after a large one it goes back to the system before the next parse is let in, so that what the
  // parses in flight hold together stays within tree_parses() in resident memory as well (measured:
  // four parses of 16 MB of unclosed nesting run one after the other held 2.2 GB without this, 0.55 GB
  // with it).
  if (peak >= kGiveBackAfterBytes) utils::platform::release_free_memory();
  return entries;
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

bool scan_kernel_available(ScanKernel kernel) noexcept {
  switch (kernel) {
    case ScanKernel::kPortable: return true;
#if defined(__SSE2__)
    case ScanKernel::kSse2: return true;
#endif
#if defined(TESSALY_NEON)
    case ScanKernel::kNeon: return true;
#endif
    case ScanKernel::kAvx2: {
      static const bool available = has_avx2();
      return available;
    }
    default: return false;
  }
}

ScanKernel best_scan_kernel() noexcept {
  for (const ScanKernel kernel : {ScanKernel::kAvx2, ScanKernel::kSse2, ScanKernel::kNeon}) {
    if (scan_kernel_available(kernel)) return kernel;
  }
  return ScanKernel::kPortable;
}

std::optional<std::vector<EntryView>> find_entry_views_fast(std::string_view text, ScanKernel kernel) {
  if (!scan_kernel_available(kernel)) kernel = ScanKernel::kPortable;
  switch (kernel) {
#if defined(__x86_64__)
    case ScanKernel::kAvx2: return scan_avx2(text);
#endif
#if defined(__SSE2__)
    case ScanKernel::kSse2: return scan_sse2(text);
#endif
#if defined(TESSALY_NEON)
    case ScanKernel::kNeon: return scan_neon(text);
#endif
    default: return scan_portable(text);
  }
}

std::optional<std::vector<Entry>> find_entries_fast(std::string_view text, ScanKernel kernel) {
  auto views = find_entry_views_fast(text, kernel);
  if (!views) return std::nullopt;
  return copies_of(*views);
}

std::optional<std::vector<Entry>> find_entries_fast(std::string_view text) {
  return find_entries_fast(text, best_scan_kernel());
}

std::vector<EntryView> find_entry_views(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  if (auto fast = find_entry_views_fast(text)) return std::move(*fast);
  return find_entry_views_with_tree(parser, parser_lock, text);
}

std::vector<Entry> find_entries(TSParser* parser, std::mutex& parser_lock, std::string_view text) {
  return copies_of(find_entry_views(parser, parser_lock, text));
}

}  // namespace tessaly::references::element_json_file_reference
