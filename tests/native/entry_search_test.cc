// Entries of element JSON files: the tree walk on hand-made cases, and the fast scanner checked against
// the tree walk on the same cases, on a generated workspace, on generated texts and on mutations of them.
#include "references/element_json_file_reference/entry_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_line.h"
#include "utils/text/utf8.h"

namespace tessaly::references::element_json_file_reference {
// Failure messages show entries as text (internal linkage: other test files may print entries too).
static void PrintTo(const Entry& e, std::ostream* out) {
  *out << e.full_element_type << " " << e.name_full_text << " [" << e.name_start << "," << e.name_end << ") "
       << e.value_full_text << " [" << e.value_start << "," << e.value_end << ")";
}
}  // namespace tessaly::references::element_json_file_reference

namespace ejr = tessaly::references::element_json_file_reference;
using ejr::Entry;

namespace {

// A parser set to the JSON grammar with its lock, as an element file owns one.
class JsonParser {
 public:
  // The language has to be set before the first parse, since a parser without one finds no entries
  // at all (see ParserWithoutLanguageGivesNothing).
  JsonParser() : parser_(ts_parser_new()) { ts_parser_set_language(parser_, ejr::json_language()); }
  ~JsonParser() { ts_parser_delete(parser_); }
  // The parser is a raw owned pointer: a copy would lead to ts_parser_delete being called twice on
  // it.
  JsonParser(const JsonParser&) = delete;
  JsonParser& operator=(const JsonParser&) = delete;

  // Goes straight to the tree walk, even for text the fast path would take, so it can serve as the
  // reference answer. It shares parser_ and lock_ with entries(), so a test that calls both also
  // checks that one parse does not disturb the next.
  std::vector<Entry> tree(std::string_view text) { return ejr::find_entries_with_tree(parser_, lock_, text); }
  std::vector<Entry> entries(std::string_view text) { return ejr::find_entries(parser_, lock_, text); }

 private:
  TSParser* parser_;
  // Handed over with parser_ on each call. The two belong together, so every call on this parser
  // has to pass this same mutex.
  std::mutex lock_;
};

// Formats through the same PrintTo that gtest uses for a single entry, so hand-built messages and
// gtest's own read alike. An empty list gives "0 entries" and no further lines.
std::string describe(const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << entries.size() << " entries";
  for (const Entry& e : entries) {
    out << "\n  ";
    ejr::PrintTo(e, &out);
  }
  return out.str();
}

// Positions are ordered within each token and lie inside the text.
void expect_positions_in_text(const std::vector<Entry>& entries, std::string_view text) {
  // Entry positions count code points, not bytes, so the bound has to be counted the same way.
  // text.size() would be too lax: with the key "é" the text has one byte more than it has
  // positions.
  const auto length = tessaly::utils::text::count_code_points(text);
  for (const Entry& e : entries) {
    // Strictly less, because a token keeps its quotes: even the empty name "" covers two
    // positions, as [13,15) in the "empty key, name and value" case.
    EXPECT_LT(e.name_start, e.name_end);
    EXPECT_LT(e.value_start, e.value_end);
    // An end is exclusive, so it may equal the length of the text.
    EXPECT_LE(e.name_end, length);
    EXPECT_LE(e.value_end, length);
  }
}

// Every kernel of the fast path that runs on this machine, the portable one first.
std::vector<ejr::ScanKernel> kernels() {
  // Kernels that do not run here are left out because asking for one gives the portable answer,
  // and comparing that again would prove nothing. On x86-64, for instance, kNeon is dropped.
  std::vector<ejr::ScanKernel> found;
  for (const auto kernel :
       {ejr::ScanKernel::kPortable, ejr::ScanKernel::kSse2, ejr::ScanKernel::kAvx2, ejr::ScanKernel::kNeon}) {
    if (ejr::scan_kernel_available(kernel)) found.push_back(kernel);
  }
  return found;
}

const char* kernel_name(ejr::ScanKernel kernel) {
  // No default label, so a compiler that checks enum switches can point out a kernel added without
  // a name. The "?" below is reached only by a value outside the enumerators.
  switch (kernel) {
    case ejr::ScanKernel::kPortable: return "portable";
    case ejr::ScanKernel::kSse2: return "SSE2";
    case ejr::ScanKernel::kAvx2: return "AVX2";
    case ejr::ScanKernel::kNeon: return "NEON";
  }
  return "?";
}

// The fast path read with every kernel: they must all accept or all refuse, with the same entries.
// Gives the answer of the kernel find_entries_fast uses.
std::optional<std::vector<Entry>> fast_path(std::string_view text) {
  // The overload without a kernel argument picks its own, and every kernel in kernels() is then
  // measured against that answer. Failures are reported with EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  const std::optional<std::vector<Entry>> best = ejr::find_entries_fast(text);
  for (const ejr::ScanKernel kernel : kernels()) {
    const std::optional<std::vector<Entry>> fast = ejr::find_entries_fast(text, kernel);
    EXPECT_EQ(fast.has_value(), best.has_value())
        << kernel_name(kernel) << " kernel, text: " << testing::PrintToString(std::string(text));
    // Only two accepted answers can be compared. If just one side refused, the expectation above
    // has already reported it, and dereferencing the empty optional would be undefined.
    if (fast && best) {
      EXPECT_EQ(*fast, *best) << kernel_name(kernel) << " kernel, text: " << testing::PrintToString(std::string(text));
    }
  }
  return best;
}

// The fast path must either refuse `text` or give exactly what the tree walk gives.
// Returns whether it accepted.
bool check_agreement(JsonParser& parser, std::string_view text) {
  // The tree walk is the reference here, and all kernels are compared through fast_path. A refusal
  // is not a failure at this point: callers that know which answer is due check the returned
  // value.
  const std::vector<Entry> tree = parser.tree(text);
  const std::optional<std::vector<Entry>> fast = fast_path(text);
  if (fast) {
    EXPECT_EQ(*fast, tree) << "text: " << testing::PrintToString(std::string(text)) << "\nfast: " << describe(*fast)
                           << "\ntree: " << describe(tree);
  }
  return fast.has_value();
}

// Shorthand for the tables. The three texts are tokens as written, quotes and escapes included;
// the positions are half-open ranges in code points that take in the quotes.
Entry entry(std::string type, std::string name, std::string value, std::uint32_t name_start, std::uint32_t name_end,
            std::uint32_t value_start, std::uint32_t value_end) {
  // Aggregate initialisation goes by the order of Entry's fields, so swapping two positions here,
  // or two uint32_t fields there, would still compile and quietly change what every table row
  // means.
  return Entry{std::move(type), std::move(name), std::move(value), name_start, name_end, value_start, value_end};
}

// What find_entries_fast does with a text. kRefuses says nothing about the entries themselves: a
// refused text can still hold some, which the tree walk then finds.
enum class Fast { kAccepts, kRefuses };

// One row of the hand-made table. `expected` is the answer of the tree walk and of find_entries,
// also for rows the fast path refuses.
struct Case {
  const char* what;
  // A std::string rather than a C string, since one case holds a NUL and has to be built with an
  // explicit length.
  std::string text;
  std::vector<Entry> expected;
  Fast fast;
};

// A depth of 2 gives "[[]]", so the text grows by two bytes per level.
std::string deep_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Built on first use and then shared by several tests. MutatedTextsAgreeWhenAccepted also takes
// its seeds from here in order, so adding or moving a row changes which random edits fall on the
// seeds after it.
const std::vector<Case>& cases() {
  // Positions can be worked out by counting. In {"s":[{"name":"ab","value":"c"}]} the name
  // member's key takes 7 to 12 and the colon 13, so "ab" with its quotes is [14,18); after the
  // comma at 18, the next key and its colon, "c" is [27,30). With "é" as the group key, "ab"
  // starts at byte 15 but still at position 14. A byte order mark and an invalid byte such as \xFF
  // count as one position each.
  static const std::vector<Case> table = {
      {"the 33-character example",
       R"({"s":[{"name":"ab","value":"c"}]})",
       {entry(R"("s")", R"("ab")", R"("c")", 14, 18, 27, 30)},
       Fast::kAccepts},
      {"two-byte key: same positions, later bytes",
       R"({"é":[{"name":"ab","value":"c"}]})",
       {entry(R"("é")", R"("ab")", R"("c")", 14, 18, 27, 30)},
       Fast::kAccepts},
      {"key outside the BMP counts once",
       "{\"\xF0\x9F\x98\x80\":[{\"name\":\"ab\",\"value\":\"c\"}]}",
       {entry("\"\xF0\x9F\x98\x80\"", R"("ab")", R"("c")", 14, 18, 27, 30)},
       Fast::kAccepts},
      {"non-ASCII inside name and value shifts later positions",
       "{\"s\":[{\"name\":\"\xE4\xB8\xAD\",\"value\":\"\xF0\x9F\x98\x80x\"},{\"name\":\"b\",\"value\":\"c\"}]}",
       {entry(R"("s")", "\"\xE4\xB8\xAD\"", "\"\xF0\x9F\x98\x80x\"", 14, 17, 26, 30),
        entry(R"("s")", R"("b")", R"("c")", 40, 43, 52, 55)},
       Fast::kAccepts},
      {"value not a string: number, array, object, literals",
       R"({"s":[{"name":"a","value":1},{"name":"b","value":["x"]},{"name":"c","value":{"v":"x"}},)"
       R"({"name":"d","value":true},{"name":"e","value":null}]})",
       {},
       Fast::kAccepts},
      {"name not a string", R"({"s":[{"name":1,"value":"c"},{"name":["a"],"value":"c"}]})", {}, Fast::kAccepts},
      {"name without value, value without name", R"({"s":[{"name":"a"},{"value":"c"},{}]})", {}, Fast::kAccepts},
      {"two name members: the second wins",
       R"({"s":[{"name":"a","name":"b","value":"c"}]})",
       {entry(R"("s")", R"("b")", R"("c")", 25, 28, 37, 40)},
       Fast::kAccepts},
      {"a later non-string name does not remove the earlier one",
       R"({"s":[{"name":"a","name":1,"value":"c"}]})",
       {entry(R"("s")", R"("a")", R"("c")", 14, 17, 35, 38)},
       Fast::kAccepts},
      {"value before name",
       R"({"s":[{"value":"c","name":"ab"}]})",
       {entry(R"("s")", R"("ab")", R"("c")", 26, 30, 15, 18)},
       Fast::kAccepts},
      {"keys written with escapes are not recognised",
       R"({"s":[{"n\u0061me":"a","value":"c"},{"name":"a","valu\u0065":"c"},{"nam\e":"a","value":"c"}]})",
       {},
       Fast::kRefuses},
      {"keys written with valid escapes are not recognised",
       R"({"s":[{"n\u0061me":"a","value":"c"},{"name":"a","valu\u0065":"c"}]})",
       {},
       Fast::kAccepts},
      {"other members ignored, nested objects never searched",
       R"({"s":[{"attr":{"name":"x","value":"y"},"name":"a","x":[{"name":"q","value":"r"}],"value":"c"}]})",
       {entry(R"("s")", R"("a")", R"("c")", 46, 49, 89, 92)},
       Fast::kAccepts},
      {"top-level array", R"([{"name":"a","value":"c"},{"s":[{"name":"a","value":"c"}]}])", {}, Fast::kAccepts},
      {"groups that are objects",
       R"({"s":{"name":"a","value":"c"},"t":{"u":[{"name":"a","value":"c"}]}})",
       {},
       Fast::kAccepts},
      {"arrays inside a group are not candidates",
       R"({"s":[[{"name":"a","value":"c"}],1,"x",null]})",
       {},
       Fast::kAccepts},
      {"several groups and several top-level objects, scalars between",
       "1 \"x\" true {\"a\":[{\"name\":\"1\",\"value\":\"x\"}],\"b\":7,\"a\":[{\"name\":\"2\",\"value\":\"y\"}]}"
       "\n[]{\"c\":[{\"name\":\"3\",\"value\":\"z\"}]} null",
       {entry(R"("a")", R"("1")", R"("x")", 25, 28, 37, 40), entry(R"("a")", R"("2")", R"("y")", 62, 65, 74, 77),
        entry(R"("c")", R"("3")", R"("z")", 97, 100, 109, 112)},
       Fast::kAccepts},
      {"adjacent top-level values without white space",
       R"("a""b"{"s":[{"name":"a","value":"b"}]}"x"[]{})",
       {entry(R"("s")", R"("a")", R"("b")", 20, 23, 32, 35)},
       Fast::kAccepts},
      {"comments and every white-space character",
       "// head \xC3\xA9\r\n{/* c */\"s\" /**/ :\t/* * / **/[ // c\n{\"name\" /*c*/ :\v\"a\",\f\"value\"\r:\"b\"}]}// "
       "end",
       {entry(R"("s")", R"("a")", R"("b")", 63, 66, 77, 80)},
       Fast::kAccepts},
      {"escapes in values kept as written",
       R"({"s":[{"name":"a\"b","value":"x\\n\/\b\f\n\r\t\u\u00e9"}]})",
       {entry(R"("s")", R"("a\"b")", R"("x\\n\/\b\f\n\r\t\u\u00e9")", 14, 20, 29, 55)},
       Fast::kAccepts},
      {"string content that looks like comments, raw tab and carriage return",
       "{\"s\":[{\"name\":\"//x\",\"value\":\" /* \t\r*/\"}]}",
       {entry(R"("s")", R"("//x")", "\" /* \t\r*/\"", 14, 19, 28, 38)},
       Fast::kAccepts},
      {"empty key, name and value",
       R"({"":[{"name":"","value":""}]})",
       {entry(R"("")", R"("")", R"("")", 13, 15, 24, 26)},
       Fast::kAccepts},
      {"element type with escapes kept as written",
       R"({"s\"\u00e9":[{"name":"a","value":"b"}]})",
       {entry(R"("s\"\u00e9")", R"("a")", R"("b")", 22, 25, 34, 37)},
       Fast::kAccepts},
      {"numbers of every form the grammar takes",
       R"({"n":[0,-0,1.,-1.5,2e3,2E-3,0.5e10,-0e-0],"s":[{"name":"a","value":"b","x":-12.75E+0}]})",
       {entry(R"("s")", R"("a")", R"("b")", 55, 58, 67, 70)},
       Fast::kRefuses},
      {"numbers of every form the grammar takes, no plus sign",
       R"({"n":[0,-0,1.,-1.5,2e3,2E-3,0.5e10,-0e-0],"s":[{"name":"a","value":"b","x":-12.75E0}]})",
       {entry(R"("s")", R"("a")", R"("b")", 55, 58, 67, 70)},
       Fast::kAccepts},
      {"empty document", "", {}, Fast::kAccepts},
      {"only white space and comments", " \n/* a */ // b", {}, Fast::kAccepts},
      // Text tree-sitter parses with ERROR or MISSING nodes: the fast path refuses; the walk finds what
      // the recovered tree holds.
      {"trailing comma in a group",
       R"({"s":[{"name":"a","value":"b"},]})",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"missing comma between members", R"({"s":[{"name":"a" "value":"b"}]})", {}, Fast::kRefuses},
      {"name without closing quote at a line end",
       "{\"s\":[{\"value\":\"c\",\"name\":\"ab\n}]}",
       {entry(R"("s")", R"("ab)", R"("c")", 26, 29, 15, 18)},
       Fast::kRefuses},
      {"unclosed string at the end of the text", R"({"s":[{"value":"c","name":"ab)", {}, Fast::kRefuses},
      {"unclosed string swallowing the next member", R"({"s":[{"name":"ab,"value":"c"}]})", {}, Fast::kRefuses},
      {"raw line feed inside a string is skipped between its tokens",
       "{\"s\":[{\"name\":\"a\n\",\"value\":\"b\"}]}",
       {entry(R"("s")", "\"a\n\"", R"("b")", 14, 18, 27, 30)},
       Fast::kRefuses},
      {"raw line feed as the whole string",
       "{\"s\":[{\"name\":\"\n\",\"value\":\"b\"}]}",
       {entry(R"("s")", "\"\n\"", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"unknown escape",
       R"({"s":[{"name":"a","value":"b\x"}]})",
       {entry(R"("s")", R"("a")", R"("b\x")", 14, 17, 26, 31)},
       Fast::kRefuses},
      {"plus sign in an exponent",
       R"({"s":[{"name":"a","value":"b","n":1e+5}]})",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"leading zero", R"({"s":[{"name":"a","value":01}]})", {}, Fast::kRefuses},
      {"leading zero at the top level (two numbers for the grammar)",
       R"(01 {"s":[{"name":"a","value":"b"}]})",
       {entry(R"("s")", R"("a")", R"("b")", 17, 20, 29, 32)},
       Fast::kRefuses},
      {"literal run into a letter",
       R"({"s":[{"name":"a","value":"b"}]} truex)",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"unclosed block comment",
       R"({"s":[{"name":"a","value":"b"}]} /* x)",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"lone slash",
       R"({"s":[{"name":"a","value":"b"}]}/)",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kRefuses},
      {"missing colon after the group key", R"({"s" [{"name":"a","value":"b"}]})", {}, Fast::kRefuses},
      {"unclosed top-level object", R"({"s":[{"name":"a","value":"b"})", {}, Fast::kRefuses},
      {"NUL inside a string",
       std::string("{\"s\":[{\"name\":\"a\0b\",\"value\":\"c\"}]}", 33),
       {entry(R"("s")", std::string("\"a\0b\"", 5), R"("c")", 14, 19, 28, 31)},
       Fast::kRefuses},
      {"invalid UTF-8 inside a string",
       "{\"s\":[{\"name\":\"a\xFF\",\"value\":\"c\"}]}",
       {entry(R"("s")", "\"a\xFF\"", R"("c")", 14, 18, 27, 30)},
       Fast::kRefuses},
      {"no-break space between tokens",
       "{\"s\":\xC2\xA0[{\"name\":\"a\",\"value\":\"b\"}]}",
       {entry(R"("s")", R"("a")", R"("b")", 15, 18, 27, 30)},
       Fast::kRefuses},
      {"byte order mark",
       "\xEF\xBB\xBF{\"s\":[{\"name\":\"a\",\"value\":\"b\"}]}",
       {entry(R"("s")", R"("a")", R"("b")", 15, 18, 27, 30)},
       Fast::kRefuses},
      {"deep nesting inside an entry",
       "{\"s\":[{\"name\":\"a\",\"value\":\"b\",\"x\":" + deep_arrays(20000) + "}]}",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kAccepts},
      {"deep objects beside a group",
       "{\"s\":[{\"name\":\"a\",\"value\":\"b\"}],\"d\":" + repeat("{\"s\":[", 5000) + repeat("]}", 5000) + "}",
       {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)},
       Fast::kAccepts},
  };
  return table;
}

// Pins the tree walk to answers written by hand. The agreement tests only compare the fast path
// with the tree walk, so a mistake common to both would pass them and has to be caught here.
TEST(EntrySearch, TreeWalkFindsTheEntriesOfEachCase) {
  // One parser serves all rows. Broken texts come before some valid ones, so anything a failed
  // parse left in the parser would show up in a later row.
  JsonParser parser;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<Entry> tree = parser.tree(c.text);
    EXPECT_EQ(tree, c.expected) << describe(tree);
    expect_positions_in_text(tree, c.text);
  }
}

TEST(EntrySearch, FastPathAcceptsValidCasesAndRefusesTheOthers) {
  JsonParser parser;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // Goes through fast_path rather than find_entries_fast, so each row is also read with every
    // kernel that runs here.
    const std::optional<std::vector<Entry>> fast = fast_path(c.text);
    // Checked in both directions: accepting a text marked kRefuses fails just as refusing a valid
    // one does, even when the entries would be right.
    EXPECT_EQ(fast.has_value(), c.fast == Fast::kAccepts);
    if (fast) {
      EXPECT_EQ(*fast, c.expected) << describe(*fast);
    }
    // Accepted or refused, the public search has to end with the same entries. For refused rows
    // this exercises the way from the fast path to the tree walk.
    EXPECT_EQ(parser.entries(c.text), c.expected);
  }
}

// The block kernel every processor of the architecture has is built in and chosen, so that the agreement
// tests compare it with the portable kernel (a build that left it out would pass them with the portable
// kernel alone); a kernel that does not run here reads as the portable one.
TEST(EntrySearch, TheBlockKernelOfThisArchitectureIsBuiltInAndChosen) {
  using ejr::ScanKernel;
  EXPECT_TRUE(ejr::scan_kernel_available(ScanKernel::kPortable));
#if defined(__x86_64__)
  // SSE2 belongs to the x86-64 baseline, so it can be demanded outright. AVX2 depends on the
  // processor, so nothing is asked about it on this branch.
  EXPECT_TRUE(ejr::scan_kernel_available(ScanKernel::kSse2));
  EXPECT_FALSE(ejr::scan_kernel_available(ScanKernel::kNeon));
  // Only "not portable" can be asked, because the best kernel may be SSE2 or AVX2 depending on the
  // machine. On AArch64 NEON is the one block kernel available, so there it is named exactly.
  EXPECT_NE(ejr::best_scan_kernel(), ScanKernel::kPortable);
#elif defined(__aarch64__)
  EXPECT_TRUE(ejr::scan_kernel_available(ScanKernel::kNeon));
  EXPECT_FALSE(ejr::scan_kernel_available(ScanKernel::kSse2));
  EXPECT_FALSE(ejr::scan_kernel_available(ScanKernel::kAvx2));
  EXPECT_EQ(ejr::best_scan_kernel(), ScanKernel::kNeon);
#endif
  const std::string text = R"({"string": [{"name": "greeting", "value": "h\u00e9llo"}]})";
  const auto portable = ejr::find_entries_fast(text, ScanKernel::kPortable);
  ASSERT_TRUE(portable.has_value());
  // Makes sure the comparisons below are between lists that hold something, not between two empty
  // ones.
  EXPECT_EQ(portable->size(), 1U);
  // Asks for every block kernel directly, unlike kernels(), which skips the ones missing here. A
  // missing kernel has to fall back to the portable answer. Comparing the optionals covers both
  // acceptance and entries.
  for (const ScanKernel kernel : {ScanKernel::kSse2, ScanKernel::kAvx2, ScanKernel::kNeon}) {
    EXPECT_EQ(ejr::find_entries_fast(text, kernel), portable) << kernel_name(kernel);
  }
}

// At most one quote comes off each end, and each end is looked at on its own, so "ab without its
// closing quote still loses the opening one. A lone quote is both first and last character and
// must give an empty text, three quotes leave the middle one, and the backslash of an escape
// stays.
TEST(EntrySearch, StripQuotes) {
  const struct {
    std::string_view token, stripped;
  } table[] = {
      {R"("ab")", "ab"}, {R"("ab)", "ab"}, {R"(ab")", "ab"},   {"ab", "ab"},           {R"("")", ""},
      {R"(")", ""},      {"", ""},         {R"(""")", R"(")"}, {R"("a\"")", R"(a\")"},
  };
  for (const auto& row : table) EXPECT_EQ(ejr::strip_quotes(row.token), row.stripped) << row.token;
}

TEST(EntrySearch, ParseOverItsBudgetIsStoppedAndTheParserStaysUsable) {
  // An entry, then arrays nested deep: each open array holds a parse stack node, so the tree parse holds
  // over a hundred bytes per byte of text. A few thousand levels stay within the budget; 400,000 levels
  // (800 kB of text) pass it, and the parse is stopped with no entries. The fast path follows any depth,
  // so find_entries still gives the entry of that well-formed text.
  const auto text = [](std::size_t depth) {
    // Everything around the arrays takes 37 bytes and the arrays 2 * depth, so a depth of 400,000
    // gives 800,037 bytes. The entry stands in front of the nesting, so its positions are the same
    // at any depth.
    return R"({"s":[{"name":"a","value":"b"}],"x":)" + deep_arrays(depth) + "}";
  };
  const std::string deep = text(400'000);
  // The premise of the test: at over a hundred bytes held per byte of text, a budget below 100
  // times the size must run out. If the budget were raised past that, the parse might finish and
  // the checks below would mean nothing, hence ASSERT.
  ASSERT_LT(ejr::parse_budget(deep.size()), 100 * deep.size());
  JsonParser parser;
  const std::vector<Entry> expected = {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)};
  EXPECT_EQ(parser.tree(text(5000)), expected);
  // A stopped parse gives an empty list, not a partial one, although the entry lies before the
  // nesting that used up the budget.
  EXPECT_EQ(parser.tree(deep), std::vector<Entry>());
  EXPECT_EQ(parser.entries(deep), expected);
  // The stopped parse left nothing behind that changes the next one.
  EXPECT_EQ(parser.tree(text(5000)), expected);
  // The stray comma after the object makes the text invalid JSON, which the fast path refuses. So
  // find_entries has to use the tree again, with the parser that was stopped before.
  EXPECT_EQ(parser.entries(R"({"s":[{"name":"a","value":"b"}],"x":1} ,)"), expected);
}

TEST(EntrySearch, TreeParsesWaitTheirTurnInTheProcessBudgetAndGiveTheSameEntries) {
  // A reference to the budget that tree parses draw on. Whatever this test takes has to be given
  // back, or later tree parses in the same process would wait for room that never comes.
  auto& budget = ejr::tree_parses();
  ASSERT_EQ(budget.limit(), ejr::kParseBytesInFlight);
  // Calling parser.tree directly means the budget is used whatever the fast path would say to this
  // text.
  const std::string broken = R"({"s":[{"name":"a","value":"b"}]} ,)";
  const std::vector<Entry> expected = {entry(R"("s")", R"("a")", R"("b")", 14, 17, 26, 29)};
  // Others in flight hold all but less than this parse's budget: it waits until they are done.
  const std::size_t others = budget.limit() - ejr::parse_budget(broken.size()) + 1;
  // The room left is one byte less than the parse asks for. With a limit of 1000 and a parse
  // budget of 300, others would be 701 and 299 would stay free. Taking it must succeed at once, so
  // no other holder may be left over from an earlier test.
  ASSERT_TRUE(budget.try_acquire(others));
  JsonParser parser;
  std::vector<Entry> found;
  // The thread works on locals of this test by reference, so it has to be joined before they go.
  // `found` is written there and read here only after join(), which puts the write before the read
  // without a lock.
  std::thread parse([&] { found = parser.tree(broken); });
  while (budget.waiting() != 1) std::this_thread::yield();
  // Released only after the loop above has seen the parse waiting. Released earlier, the parse
  // could find room at once and the test would pass without anything ever having queued.
  budget.release(others);
  parse.join();
  EXPECT_EQ(found, expected);
  // What the parse held is given back with the tree.
  EXPECT_EQ(budget.held(), 0u);
  // Bytes and holders are counted separately, so both have to return to zero for the budget to be
  // as it was before the test.
  EXPECT_EQ(budget.holders(), 0u);
}

TEST(EntrySearch, ParserWithoutLanguageGivesNothing) {
  // Made by hand instead of through JsonParser, whose constructor sets the language.
  TSParser* bare = ts_parser_new();
  std::mutex lock;
  // The text of the first case does hold an entry, so an empty answer can only come from the
  // parser. EXPECT rather than ASSERT lets the test go on to delete the parser when this fails.
  EXPECT_TRUE(ejr::find_entries_with_tree(bare, lock, cases().front().text).empty());
  ts_parser_delete(bare);
}

// ---------------------------------------------------------------- block boundaries

// A piece of text that the fast path reads in whole blocks of 16, 32 or 64 bytes, put at every offset
// from 0 to 150 bytes into a text (so across every kind of block boundary) in one of three places.
enum class Place {
  // The filler is string content here, so it becomes part of the entry's name and moves every
  // later position along with it.
  kInName,         // {"s":[{"name":"<filler a...><piece>","value":"v"}]}
  kBetweenTokens,  // {"s":[<filler spaces><piece>{"name":"a","value":"b"}]}
  // Nothing follows the piece, so the text stops inside or right after it, which tests how the
  // last, partly filled block is read.
  kAtTheEnd,       // {"s":[{"name":"a","value":"b"}]}<filler spaces><piece>
};

// One piece with the answer it must get at every offset: moving it relative to the blocks may
// never change whether the text is accepted.
struct Piece {
  const char* what;
  Place place;
  // A std::string, because some pieces hold a NUL.
  std::string text;
  Fast fast;
};

// In a name, the closing quote follows the piece directly. With a filler of 2 and the piece \" the
// name token is "aa\"", while a piece ending in a single unescaped backslash would take that
// closing quote as its own.
std::string placed(const Piece& piece, std::size_t filler) {
  switch (piece.place) {
    case Place::kInName: return R"({"s":[{"name":")" + std::string(filler, 'a') + piece.text + R"(","value":"v"}]})";
    case Place::kBetweenTokens:
      return R"({"s":[)" + std::string(filler, ' ') + piece.text + R"({"name":"a","value":"b"}]})";
    case Place::kAtTheEnd: return R"({"s":[{"name":"a","value":"b"}]})" + std::string(filler, ' ') + piece.text;
  }
  // Reached only by a value outside the three enumerators.
  return {};
}

const std::vector<Piece>& pieces() {
  // Built by a lambda run once, because the rows for the backslash runs are added in a loop and
  // cannot stand in the initialiser list.
  static const std::vector<Piece> table = [] {
    std::vector<Piece> rows = {
        {"escaped quote", Place::kInName, R"(\")", Fast::kAccepts},
        {"escaped backslash, then quote", Place::kInName, R"(\\\")", Fast::kAccepts},
        {"the other escapes", Place::kInName, R"(\/\b\f\n\r\t\u\u00e9)", Fast::kAccepts},
        {"operators, comment marks and a tab inside a string", Place::kInName, "{}[],:/* //\t\x01\x7F", Fast::kAccepts},
        {"two-byte character", Place::kInName, "\xC3\xA9", Fast::kAccepts},
        {"three-byte character", Place::kInName, "\xE4\xB8\xAD", Fast::kAccepts},
        {"four-byte character", Place::kInName, "\xF0\x9F\x98\x80", Fast::kAccepts},
        {"the narrow second bytes at their limits", Place::kInName,
         "\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF", Fast::kAccepts},
        {"unknown escape", Place::kInName, R"(\x)", Fast::kRefuses},
        {"backslash before a line feed", Place::kInName, "\\\n", Fast::kRefuses},
        {"raw line feed", Place::kInName, "\n", Fast::kRefuses},
        {"NUL", Place::kInName, std::string(1, '\0'), Fast::kRefuses},
        {"overlong two-byte forms", Place::kInName, "\xC0\xAF", Fast::kRefuses},
        {"overlong two-byte form C1", Place::kInName, "\xC1\xBF", Fast::kRefuses},
        {"overlong three-byte form", Place::kInName, "\xE0\x9F\xBF", Fast::kRefuses},
        {"surrogate", Place::kInName, "\xED\xA0\x80", Fast::kRefuses},
        {"overlong four-byte form", Place::kInName, "\xF0\x8F\xBF\xBF", Fast::kRefuses},
        {"above U+10FFFF", Place::kInName, "\xF4\x90\x80\x80", Fast::kRefuses},
        {"lead byte F5", Place::kInName, "\xF5\x80\x80\x80", Fast::kRefuses},
        {"byte FF", Place::kInName, "\xFF", Fast::kRefuses},
        {"stray continuation byte", Place::kInName, "\x80", Fast::kRefuses},
        {"three-byte character cut short", Place::kInName, "\xE4\xB8", Fast::kRefuses},
        {"four-byte character cut short", Place::kInName, "\xF0\x9F\x98", Fast::kRefuses},
        {"block comment holding a quote, a backslash and a character", Place::kBetweenTokens, "/* \" \\x \xC3\xA9 */",
         Fast::kAccepts},
        {"line comment holding a quote", Place::kBetweenTokens, "// \"x\\\n", Fast::kAccepts},
        {"two comments and white space", Place::kBetweenTokens, "/**/\t\r\n/* * */ ", Fast::kAccepts},
        {"comment with invalid UTF-8", Place::kBetweenTokens, "/* \xE4\xB8 */", Fast::kRefuses},
        {"comment with a NUL", Place::kBetweenTokens, std::string("/* \0 */", 7), Fast::kRefuses},
        {"lone slash", Place::kBetweenTokens, "/", Fast::kRefuses},
        {"non-ASCII byte outside strings", Place::kBetweenTokens, "\xC2\xA0", Fast::kRefuses},
        {"backslash outside strings", Place::kBetweenTokens, "\\", Fast::kRefuses},
        {"number before the candidate", Place::kBetweenTokens, "-12.5e-3,", Fast::kAccepts},
        {"nested containers before the candidate", Place::kBetweenTokens, R"([{"k":[1,{"name":"x"}]}],)",
         Fast::kAccepts},
        {"nothing", Place::kAtTheEnd, "", Fast::kAccepts},
        {"line comment up to the end", Place::kAtTheEnd, "// c \xC3\xA9", Fast::kAccepts},
        {"literal and string", Place::kAtTheEnd, R"(true "x")", Fast::kAccepts},
        {"number", Place::kAtTheEnd, "12", Fast::kAccepts},
        {"unclosed string", Place::kAtTheEnd, R"("x)", Fast::kRefuses},
        {"unclosed string ending in a backslash", Place::kAtTheEnd, R"("x\)", Fast::kRefuses},
        {"character cut short at the end", Place::kAtTheEnd, "\"\xE4", Fast::kRefuses},
        {"unclosed block comment", Place::kAtTheEnd, "/* x", Fast::kRefuses},
        {"minus sign alone", Place::kAtTheEnd, "-", Fast::kRefuses},
    };
    // Runs of backslashes: an even run escapes only itself, an odd one also the quote after it.
    for (const std::size_t run : {1u, 2u, 3u, 8u, 9u, 31u, 32u, 63u, 64u, 65u, 100u}) {
      // The piece brings its own quote. After 3 backslashes that quote is escaped, and the one
      // added by placed() closes the name. After 2 it closes the name itself, and the quote added
      // by placed() opens a stray string, which is no valid JSON. The longer runs can reach over
      // whole blocks, so the parity has to survive from one block to the next.
      rows.push_back({"run of backslashes and a quote", Place::kInName, std::string(run, '\\') + "\"",
                      run % 2 == 1 ? Fast::kAccepts : Fast::kRefuses});
      // The parity is the other way round here, because the quote after the run is the closing one
      // from placed(). An even run leaves it alone, while an odd run escapes it and the name
      // swallows the comma after it.
      rows.push_back({"run of backslashes", Place::kInName, std::string(run, '\\'),
                      run % 2 == 0 ? Fast::kAccepts : Fast::kRefuses});
    }
    return rows;
  }();
  return table;
}

TEST(EntrySearch, PiecesAtEveryOffsetAcrossBlockBoundaries) {
  JsonParser parser;
  for (const Piece& piece : pieces()) {
    SCOPED_TRACE(piece.what);
    // 151 offsets are more than two blocks of the largest size, so each piece meets a boundary at
    // each of its bytes, for blocks of 16, 32 and 64 bytes alike.
    for (std::size_t filler = 0; filler <= 150; ++filler) {
      const std::string text = placed(piece, filler);
      SCOPED_TRACE(testing::PrintToString(text));
      // check_agreement compares the entries, and its result is held against the answer the row
      // promises. Without this a piece that should be accepted could be refused and still pass.
      EXPECT_EQ(check_agreement(parser, text), piece.fast == Fast::kAccepts) << "at offset " << filler;
      EXPECT_EQ(parser.entries(text), parser.tree(text));
      // Stops at the first failing text. A mistake at a block boundary tends to fail at many
      // offsets, and each failure prints the whole text.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// ---------------------------------------------------------------- generated texts

// Valid texts shaped like element files, within what the fast path accepts, each with the entries it
// holds worked out while writing it.
class TextGenerator {
 public:
  // A fixed seed gives the same texts on each run with the same standard library. The
  // distributions are implementation-defined, so another library may draw other texts from the
  // same seed.
  explicit TextGenerator(std::uint64_t seed) : rng_(seed) {}

  // The entries are listed in the order they stand in the text, ready to compare with a search
  // result as a whole.
  struct Text {
    std::string text;
    std::vector<Entry> entries;
  };

  // Clears the text and the entries but not the random state, so each call gives a new document.
  // The result holds copies, so the next call does not touch it.
  Text document() {
    out_.clear();
    entries_.clear();
    // Zero values are allowed: the document is then empty or holds a single space or comment,
    // which the fast path accepts too.
    const int values = pick(0, 3);
    space();
    for (int v = 0; v < values; ++v) {
      // Anything else at the top level is a scalar or an array, which the search passes over.
      if (chance(80)) top_object();
      else if (chance(50)) scalar();
      else container('[', ']', 2);
      separator();  // top-level values always have white space or a comment between them
    }
    return Text{out_, entries_};
  }

 private:
  // The token with its quotes and where it lies in out_. The text is a copy because out_ keeps
  // growing, and a view into it could dangle after a reallocation.
  struct Found {
    std::string text;
    std::size_t start, end;  // bytes
  };

  // Both ends are included, so pick(0, 3) has four outcomes. Callers that index an array therefore
  // pass its size minus one.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Draws from 1 to 100, so chance(0) would never hold and chance(100) would hold each time.
  bool chance(int percent) { return pick(1, 100) <= percent; }
  template <std::size_t N>
  const char* one_of(const char* const (&options)[N]) {
    return options[pick(0, static_cast<int>(N) - 1)];
  }

  // Turns a byte offset into the code point position that Entry uses. It may be called long after
  // the token was written, since out_ is only appended to and the text before `byte` does not
  // change. The offset must not split a character, and token bounds never do, as they lie at
  // quotes.
  std::uint32_t position(std::size_t byte) const {
    return static_cast<std::uint32_t>(tessaly::utils::text::count_code_points(std::string_view(out_).substr(0, byte)));
  }

  // Writes nothing half of the time, so tokens also stand directly side by side. It may be called
  // only where the grammar allows white space. The line comment carries its own line feed, or it
  // would swallow the tokens that follow, and the é in the block comment makes byte and code point
  // offsets drift apart.
  void space() {
    if (chance(50)) return;
    static const char* const kSpaces[] = {" ", "\n  ", "\t", "\r\n", "\v\f ", "/* c\xC3\xA9 * */", "// note\n", "/**/"};
    out_ += one_of(kSpaces);
  }
  // Unlike space() it is never empty. Without it two top-level values could run together, as 1 and
  // 2 would read as the single number 12.
  void separator() {
    static const char* const kSeparators[] = {" ", "\n", "\t", "/* x */", "// y\n"};
    out_ += one_of(kSeparators);
  }

  // Takes content already in its written form: nothing is escaped here, so a bare quote or a lone
  // backslash in it would break the document.
  Found string_token(const std::string& content) {
    const std::size_t start = out_.size();
    out_ += '"';
    out_ += content;
    out_ += '"';
    return Found{out_.substr(start), start, out_.size()};
  }

  std::string content() {
    static const char* const kParts[] = {
        "a",    "name",    "value", " ",   "%s",  "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\\\"", "\\\\",    "\\/",   "\\b", "\\f", "\\n",      "\\r",          "\\t",
        "\\u",  "\\u00e9", "\t",    "/*",  "//",  "*/",       "\x7F",         "\x01"};
    std::string text;
    const int parts = pick(0, 6);
    for (int p = 0; p < parts; ++p) text += one_of(kParts);
    return text;
  }

  std::string key() {
    // Four of the nine are the keys that count, so complete candidates come up often. The rest are
    // near misses, among them name written with an escape, a capital letter and a trailing space,
    // which must not be recognised.
    static const char* const kKeys[] = {"name", "value", "name", "value", "n\\u0061me", "attr", "", "Name", "value "};
    return chance(85) ? std::string(one_of(kKeys)) : content();
  }

  // Stays within the forms the fast path accepts: no zero before further digits, at least one
  // digit in an exponent and never a plus sign there. A point may stand without digits after it,
  // so 1. and -0.e-7 can both come out.
  void number() {
    if (chance(30)) out_ += '-';
    if (chance(30)) {
      out_ += '0';
    } else {
      // '1' plus 0 to 8 gives 1 to 9, so a number with several digits never starts with a zero.
      out_ += static_cast<char>('1' + pick(0, 8));
      for (int d = pick(0, 4); d > 0; --d) out_ += static_cast<char>('0' + pick(0, 9));
    }
    if (chance(30)) {
      out_ += '.';
      for (int d = pick(0, 3); d > 0; --d) out_ += static_cast<char>('0' + pick(0, 9));
    }
    if (chance(20)) {
      out_ += chance(50) ? 'e' : 'E';
      if (chance(50)) out_ += '-';
      for (int d = pick(1, 3); d > 0; --d) out_ += static_cast<char>('0' + pick(0, 9));
    }
  }

  void scalar() {
    switch (pick(0, 3)) {
      case 0:
      case 1: string_token(content()); break;
      case 2: number(); break;
      default: out_ += chance(50) ? (chance(50) ? "true" : "false") : "null"; break;
    }
  }

  // Any value; containers only while depth lasts. Only for places the search never looks into.
  void value(int depth) {
    // With no depth left only the kinds 0 to 3 can be drawn, all scalars, which ends the
    // recursion. A container started at depth 2 can hold containers at depth 1, whose members are
    // scalars.
    const int kind = pick(0, depth > 0 ? 5 : 3);
    if (kind < 4) scalar();
    else container(kind == 4 ? '[' : '{', kind == 4 ? ']' : '}', depth);
  }

  // Objects written here can look just like candidates, with a name and a value, yet nothing is
  // added to entries_. If the search looked into them, its answer would have entries too many and
  // the test would fail.
  void container(char open, char close, int depth) {
    out_ += open;
    space();
    const int members = pick(0, 3);
    for (int m = 0; m < members; ++m) {
      // Written before every member but the first, so no trailing comma arises, which the fast
      // path would refuse.
      if (m > 0) comma();
      if (open == '{') {
        string_token(key());
        colon();
      }
      value(depth - 1);
      space();
    }
    out_ += close;
  }

  // Only the white space after the comma comes from here; the callers write any white space before
  // it once the member is done.
  void comma() {
    out_ += ',';
    space();
  }
  void colon() {
    space();
    out_ += ':';
    space();
  }

  void top_object() {
    out_ += '{';
    space();
    const int members = pick(0, 4);
    for (int m = 0; m < members; ++m) {
      if (m > 0) comma();
      // The token is kept as written because it becomes the type of each entry in the group. The
      // same key can come up twice in one object, and both groups then count.
      const Found type = string_token(chance(80) ? std::string(chance(50) ? "string" : "color") : content());
      colon();
      // A member that is not an array is passed over, whatever it holds.
      if (chance(85)) group(type.text);
      else if (chance(50)) scalar();
      else container('{', '}', 2);
      space();
    }
    out_ += '}';
  }

  // Only objects placed directly in this array are candidates. `type` is the group's key with its
  // quotes, passed down so that each entry can carry it.
  void group(const std::string& type) {
    out_ += '[';
    space();
    const int items = pick(0, 5);
    for (int k = 0; k < items; ++k) {
      if (k > 0) comma();
      // An element that is not an object is no candidate, whatever it holds.
      if (chance(85)) candidate(type);
      else if (chance(50)) scalar();
      else container('[', ']', 2);
      space();
    }
    out_ += ']';
  }

  // Writes one object and models the rule for entries beside it: the last string member called
  // name and the last called value are kept, in either order, and both are needed. For
  // {"name":"a","name":1,"value":"c"} the number leaves the earlier "a" in place, and the entry is
  // a with c.
  void candidate(const std::string& type) {
    out_ += '{';
    space();
    std::optional<Found> name, val;
    const int members = pick(0, 4);
    for (int m = 0; m < members; ++m) {
      if (m > 0) comma();
      const std::string k = key();
      string_token(k);
      colon();
      if (chance(80)) {
        const Found member = string_token(content());
        if (k == "name") name = member;
        if (k == "value") val = member;
      } else if (chance(50)) {
        number();  // a member value that is no string
      } else if (chance(50)) {
        container('[', ']', 2);
      } else {
        container('{', '}', 2);
      }
      space();
    }
    out_ += '}';
    // Done once the object is closed, when no later member can replace either part. Candidates
    // never nest, so entries_ stays in the order of the text.
    if (name && val) {
      entries_.push_back(Entry{type, name->text, val->text, position(name->start), position(name->end),
                               position(val->start), position(val->end)});
    }
  }

  std::mt19937_64 rng_;
  // The document so far. Byte offsets held in Found refer to it, so between two document() calls
  // text may only be added at its end.
  std::string out_;
  std::vector<Entry> entries_;
};

// Small edits of a valid text: deleted, inserted, flipped and repeated bytes.
std::string mutate(std::string text, std::mt19937_64& rng) {
  const auto pick = [&rng](std::size_t lo, std::size_t hi) {
    return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
  };
  // Structural characters, comment marks, pieces of tokens and whole keys, together with lone
  // UTF-8 bytes that are invalid by themselves. None can hold a NUL, as they are inserted as C
  // strings; a NUL comes only from the bit flip or the random byte below.
  static const char* const kInserts[] = {"\"",
                                         "\\",
                                         "{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\n",
                                         "/*",
                                         "*/",
                                         "//",
                                         "/",
                                         " ",
                                         "1",
                                         "-",
                                         "e",
                                         "+",
                                         ".",
                                         "0",
                                         "true",
                                         "nul",
                                         "\"name\"",
                                         "\"value\"",
                                         "\xC3",
                                         "\xA9",
                                         "\xFF",
                                         "\xC3\xA9",
                                         "\xF0\x9F\x98\x80",
                                         "\t",
                                         "\r",
                                         "\\u"};
  const std::size_t edits = pick(1, 3);
  for (std::size_t e = 0; e < edits; ++e) {
    // The end of the text is a possible place as well. Inserting there appends and erasing there
    // does nothing, but there is no byte to change or repeat, so cases 2 and 3 check for it. This
    // also covers a text that is empty.
    const std::size_t at = pick(0, text.size());
    switch (pick(0, 4)) {
      // erase, like substr below, stops at the end of the text when fewer bytes are left than
      // asked for.
      case 0: text.erase(at, pick(1, 4)); break;
      case 1: text.insert(at, kInserts[pick(0, std::size(kInserts) - 1)]); break;
      case 2:
        // Flips a single bit, which often turns a structural character into an ordinary one: a
        // quote, 0x22, becomes # with its lowest bit flipped.
        if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << pick(0, 7)));
        break;
      case 3:
        if (at < text.size()) text.insert(at, text.substr(at, pick(1, 12)));
        break;
      // Any byte value, so this also produces NULs, control characters and broken UTF-8.
      default: text.insert(at, 1, static_cast<char>(pick(0, 255))); break;
    }
  }
  return text;
}

TEST(EntrySearch, GeneratedTextsAreAcceptedAndAgree) {
  JsonParser parser;
  TextGenerator generator(20240611);
  int accepted = 0;
  const int total = 3000;
  for (int k = 0; k < total; ++k) {
    const TextGenerator::Text doc = generator.document();
    const std::vector<Entry> tree = parser.tree(doc.text);
    // The generator's own list is a third opinion, worked out without either search, so an error
    // shared by the tree walk and the fast path still shows. ASSERT stops at the first text that
    // differs, as the comparisons after it would rest on a wrong reference.
    ASSERT_EQ(tree, doc.entries) << testing::PrintToString(doc.text) << "\n" << describe(tree);
    const std::optional<std::vector<Entry>> fast = fast_path(doc.text);
    // The generator writes only what the fast path takes, so a refusal is a failure here, unlike
    // for mutated texts. A change to either side has to keep the two in step.
    EXPECT_TRUE(fast.has_value()) << testing::PrintToString(doc.text);
    if (fast) {
      ++accepted;
      EXPECT_EQ(*fast, tree) << testing::PrintToString(doc.text);
    }
  }
  std::cout << "[ info ] fast path accepted " << accepted << " of " << total << " generated valid texts\n";
}

TEST(EntrySearch, MutatedTextsAgreeWhenAccepted) {
  JsonParser parser;
  TextGenerator generator(7);
  // Edits draw from their own random state, apart from the generator's, so the seed texts do not
  // depend on how many edits are made.
  std::mt19937_64 rng(99);
  std::vector<std::string> seeds;
  for (const Case& c : cases()) seeds.push_back(c.text);
  for (int k = 0; k < 200; ++k) seeds.push_back(generator.document().text);
  int accepted = 0, total = 0;
  for (int round = 0; round < 15; ++round) {
    for (const std::string& seed : seeds) {
      // Always starts from the untouched seed, so damage does not pile up over the rounds and the
      // texts stay close enough to valid for the fast path to accept some.
      const std::string text = mutate(seed, rng);
      ++total;
      if (check_agreement(parser, text)) ++accepted;
      // Checked on the tree's answer so that refused texts are covered too: positions have to stay
      // inside the text even when the tree was recovered from errors.
      expect_positions_in_text(parser.tree(text), text);
      if (testing::Test::HasFailure()) return;
    }
  }
  std::cout << "[ info ] fast path accepted " << accepted << " of " << total << " mutated texts\n";
  // Agreement alone would also hold if every text were refused, or if every one were accepted.
  // These two bounds make sure that both outcomes really came up.
  EXPECT_GT(accepted, 0) << "the mutations never reach the fast path's answers";
  EXPECT_LT(accepted, total) << "the mutations never reach the fallback";
}

// ---------------------------------------------------------------- a generated workspace

class TempDir {
 public:
  TempDir() {
    // A new folder of a name no other run has now (create_directory says whether it made it).
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    // Ends as soon as a folder was made. After a hundred failures path_ stays empty, which the
    // user of the class has to check.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("tessaly-entries-" + std::to_string(seed()));
      std::error_code error;
      // With an error code, create_directory does not throw and returns false both for a folder
      // that already exists and for a failure. Only a folder made by this very call is taken, so
      // the destructor never removes someone else's.
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
  }
  ~TempDir() {
    std::error_code ignored;
    // The error code version keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Two objects with one path would have the first one destroyed remove the folder while the other
  // still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk. In text mode Windows would turn \r\n into \n
  // and positions would shift. A file that cannot be opened gives an empty text.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EntrySearch, EveryElementFileOfAGeneratedWorkspaceIsAcceptedAndAgrees) {
  const std::filesystem::path script = std::filesystem::path(TESSALY_SOURCE_DIR) / "bench" / "make-workspace.mjs";
  ASSERT_TRUE(std::filesystem::exists(script)) << "the workspace generator is missing: " << script;
  using tessaly::testing_support::shell_quote;
  const std::string node = shell_quote(tessaly::testing_support::node_program());
  // The order matters: output goes to the null device first, then errors are sent to the same
  // place. The other way round, errors would still reach the terminal.
  const std::string quiet = std::string(" >") + tessaly::testing_support::kNullDevice + " 2>&1";
  // Tries node by itself first, so that a missing node is reported as such and not as a failure of
  // the generator script.
  ASSERT_EQ(std::system(tessaly::testing_support::shell_line(node + " --version" + quiet).c_str()), 0)
      << "node is needed to run " << script;
  // Removes the workspace when the test ends, also when an ASSERT below returns early.
  TempDir temp;
  ASSERT_FALSE(temp.path().empty());
  // A subfolder that does not exist yet, given to the script as its target and walked afterwards.
  const std::filesystem::path out = temp.path() / "ws";
  const std::string command =
      node + " " + shell_quote(script.string()) + " " + shell_quote(out.string()) + " --preset small --quiet" + quiet;
  ASSERT_EQ(std::system(tessaly::testing_support::shell_line(command).c_str()), 0) << command;

  JsonParser parser;
  int files = 0, accepted = 0;
  std::size_t entries = 0;
  std::error_code error;
  // Both the start and each step use the error code form, which does not throw. On an error the
  // iterator becomes the end iterator and the loop stops, so a folder that cannot be opened leaves
  // `files` at 0 and fails the check at the end.
  for (auto it = std::filesystem::recursive_directory_iterator(out, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::filesystem::path& path = it->path();
    // Counts only regular files ending in .json that lie directly in a folder named element; other
    // JSON files of the workspace are passed over.
    if (path.extension() != ".json" || path.parent_path().filename() != "element" || !it->is_regular_file()) continue;
    const std::string text = read_file(path);
    ++files;
    SCOPED_TRACE(path.string());
    const bool fast = check_agreement(parser, text);
    // check_agreement lets a refusal pass, so it is made a failure here: these files are valid,
    // and falling back to the tree would give the right entries but lose the fast path unnoticed.
    EXPECT_TRUE(fast) << "a valid element file fell back to the tree";
    if (fast) ++accepted;
    // Counted from the tree walk, so the total does not depend on whether the fast path accepted
    // the file.
    entries += parser.tree(text).size();
  }
  std::cout << "[ info ] fast path accepted " << accepted << " of " << files << " element files (" << entries
            << " entries)\n";
  // Without these two checks the test would pass on an empty workspace, or on one whose element
  // files hold no entries.
  EXPECT_GT(files, 0);
  EXPECT_GT(entries, 0u);
}

}  // namespace
