/*
 * Checks how resource qualifier names are recognised, from the bottom up: first the language,
 * region and mobile network code tables, then the validators that judge one piece of text, and
 * last analyze_qualifier, which splits a whole name at hyphens and underscores and types each
 * piece. Later sections rest on earlier ones, so a wrong table entry is best traced from the first
 * failing section. Most tests are rows of input and expected outcome, run by a loop or by the
 * helpers check_all and check_analysis. The tests share constants but no changing state, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utils/qualifier/language_code/language_code.h"
#include "utils/qualifier/utils_impl/utils_impl.h"
#include "utils/unicode/unicode.h"

namespace tessaly::utils::qualifier::utils_impl {
// Lets the test framework print lists of qualifiers readably; internal, so no other test collides.
static void PrintTo(const Qualifier& q, std::ostream* os) {
  *os << testing::PrintToString(q.value) << " " << qualifier_type_name(q.type);
}
}  // namespace tessaly::utils::qualifier::utils_impl

namespace tessaly::utils::qualifier {
namespace {

using utils_impl::Qualifier;
using utils_impl::QualifierType;

// Short names that keep the expected lists below readable as rows. They follow the order of the
// enumerators' values, which is not the order in which the kinds may appear in a name.
constexpr QualifierType MCC = QualifierType::MCC;
constexpr QualifierType MNC = QualifierType::MNC;
constexpr QualifierType Region = QualifierType::RegionCode;
constexpr QualifierType Orientation = QualifierType::Orientation;
constexpr QualifierType Density = QualifierType::ScreenDensity;
constexpr QualifierType Color = QualifierType::ColorMode;
constexpr QualifierType Language = QualifierType::LanguageCode;
constexpr QualifierType Device = QualifierType::DeviceType;

// Every country and network code that fits in three digits, which covers all of the tables.
constexpr std::uint32_t kCodeSpace = 1000;

// ---------------------------------------------------------------------------------------------
// Code tables

TEST(LanguageCodeTables, Sizes) {
  // Fixed totals make a dropped or doubled table entry fail here. The countries with networks are
  // fewer than the countries, 209 against 234, because 25 of them have no network codes.
  EXPECT_EQ(language_code::language_count(), 183u);
  EXPECT_EQ(language_code::region_count(), 249u);
  EXPECT_EQ(language_code::mcc_count(), 234u);
  EXPECT_EQ(language_code::mcc_with_mnc_count(), 209u);
  EXPECT_EQ(language_code::mnc_pair_count(), 1929u);
  EXPECT_EQ(language_code::max_mnc(), 970u);
  // The lists handed out must agree with the counts reported beside them.
  EXPECT_EQ(language_code::languages().size(), language_code::language_count());
  EXPECT_EQ(language_code::regions().size(), language_code::region_count());
  EXPECT_EQ(language_code::mccs().size(), language_code::mcc_count());
}

// Languages are stored as a capital and a small letter, regions as two capitals. Lookups compare
// with that stored form, so callers must bring text into it first. Each entry is also looked up
// again, which would expose an entry that the search cannot reach.
TEST(LanguageCodeTables, EntryShapes) {
  for (std::string_view code : language_code::languages()) {
    // Stops before the indexing below could read past a shorter code.
    ASSERT_EQ(code.size(), 2u) << code;
    EXPECT_TRUE(code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'a' && code[1] <= 'z') << code;
    EXPECT_TRUE(language_code::is_language(code)) << code;
  }
  EXPECT_FALSE(language_code::is_language("Bh"));  // ISO 639-1 minus the withdrawn group code
  EXPECT_FALSE(language_code::is_language("zh"));  // the stored form only
  for (std::string_view code : language_code::regions()) {
    ASSERT_EQ(code.size(), 2u) << code;
    EXPECT_TRUE(code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z') << code;
    EXPECT_TRUE(language_code::is_region(code)) << code;
  }
  for (std::uint16_t mcc : language_code::mccs()) {
    // Country codes lie from 200 to 799.
    EXPECT_TRUE(mcc >= 200 && mcc < 800) << mcc;
    EXPECT_TRUE(language_code::is_mcc(mcc)) << mcc;
  }
}

// Counts the table through the lookup alone, so a wrong binary search or a wrongly unpacked group
// shows up as a count that does not match the table's own.
TEST(LanguageCodeTables, NetworkLookupAgreesWithTheTable) {
  std::size_t pairs = 0;
  std::uint32_t largest = 0;
  std::set<std::uint32_t> countries_with_networks;
  // Tries every pair from 0/0 to 999/999, a million lookups, so pairs that should not exist are
  // counted as well as those that should.
  for (std::uint32_t mcc = 0; mcc < kCodeSpace; ++mcc) {
    for (std::uint32_t mnc = 0; mnc < kCodeSpace; ++mnc) {
      if (!language_code::is_mnc(mnc, mcc)) continue;
      ++pairs;
      largest = std::max(largest, mnc);
      // A set, so a country with many networks still counts once.
      countries_with_networks.insert(mcc);
    }
  }
  // The same totals that the table reports about itself in the Sizes test, now reached without
  // asking it.
  EXPECT_EQ(pairs, 1929u);
  EXPECT_EQ(largest, 970u);
  EXPECT_EQ(countries_with_networks.size(), 209u);

  std::set<std::uint32_t> without_networks;
  // The reverse view: listed countries for which no lookup succeeded. These are the 234 - 209 = 25
  // named below.
  for (std::uint16_t mcc : language_code::mccs()) {
    if (!countries_with_networks.contains(mcc)) without_networks.insert(mcc);
  }
  // No network may belong to a number that the country table does not know.
  for (std::uint32_t mcc : countries_with_networks) EXPECT_TRUE(language_code::is_mcc(mcc)) << mcc;
  // Naming the countries, not just counting them, catches a case where one country loses its
  // networks while another gains some. 213 is used further down as the valid country without
  // networks.
  const std::set<std::uint32_t> expected{213, 225, 290, 332, 340, 354, 358, 365, 412, 413, 424, 425, 430,
                                         431, 514, 534, 535, 543, 548, 550, 551, 653, 654, 742, 750};
  EXPECT_EQ(without_networks, expected);
}

// The rows sit on both sides of each range edge, where an error of one would show: 756 is the last
// code of its range in 404 and 757 is not a code, 798 is not one and 799 starts the next range.
TEST(LanguageCodeTables, NetworkRanges) {
  struct Case {
    // Rows give the country first, as the codes are usually written.
    std::uint32_t mcc;
    std::uint32_t mnc;
    bool valid;
  };
  const Case cases[] = {
      // 404: 750 to 756 and 799 to 812 are ranges; their neighbours are not codes.
      {404, 749, false},
      {404, 750, true},
      {404, 753, true},
      {404, 756, true},
      {404, 757, false},
      {404, 798, false},
      {404, 799, true},
      {404, 812, true},
      {404, 813, false},
      {404, 929, true},
      {404, 930, false},
      {406, 756, true},
      {407, 750, false},
      // 440 and 441: 0 to 99 with the gaps 5, 57, 59, 70, 78 and 91.
      {440, 0, true},
      {440, 4, true},
      {440, 5, false},
      {440, 6, true},
      {440, 56, true},
      {440, 57, false},
      {440, 58, true},
      {440, 59, false},
      {440, 60, true},
      {440, 70, false},
      {440, 78, false},
      {440, 91, false},
      {440, 99, true},
      {440, 100, false},
      {441, 57, false},
      {441, 58, true},
      // Single codes and the ends of the tables.
      {202, 1, true},
      {202, 2, false},
      {257, 501, true},
      {262, 901, true},
      {342, 750, true},
      {748, 10, true},
      {748, 11, false},
      {460, 0, true},
      {460, 4, false},
      {460, 11, true},
      {460, 20, true},
      {461, 20, true},
      {213, 0, false},
      {213, 1, false},
      {0, 0, false},
      {999, 1, false},
      // Numbers beyond 16 bits are not truncated into codes.
      {310, 970 + 65536, false},
      {460 + 65536, 0, false},
      {460, 0xFFFFFFFF, false},
      {0xFFFFFFFF, 0, false},
  };
  for (const auto& c : cases) {
    // The lookup takes the network first and the country second, the reverse of the row. Both are
    // plain integers, so swapping them would compile without complaint.
    EXPECT_EQ(language_code::is_mnc(c.mnc, c.mcc), c.valid) << c.mcc << "/" << c.mnc;
  }
}

// Some countries share one set of network codes. Each member of a group must answer as its first
// member does for every number from 0 to 999, so a country attached to the wrong set differs
// somewhere.
TEST(LanguageCodeTables, GroupedCountriesShareOneSet) {
  const std::vector<std::vector<std::uint32_t>> groups{
      {310, 311, 312, 313, 314, 315, 316},
      {404, 405, 406},
      {440, 441},
      {234, 235},
      {460, 461},
      {212, 278, 292, 308, 368, 540, 541, 546, 555, 626, 636, 638, 651, 657}};
  for (const auto& group : groups) {
    std::size_t size = 0;
    for (std::uint32_t mnc = 0; mnc < kCodeSpace; ++mnc) {
      const bool first = language_code::is_mnc(mnc, group.front());
      // Adds 1 when the code exists, since a bool converts to 0 or 1.
      size += first;
      for (std::uint32_t mcc : group) EXPECT_EQ(language_code::is_mnc(mnc, mcc), first) << mcc << "/" << mnc;
    }
    // Without this, a group whose lookups all fail would pass, because its members would still
    // agree with each other.
    EXPECT_GT(size, 0u) << group.front();
  }
  // 310 to 316 hold 74 codes, ending at 970; the next number is not a country code.
  std::size_t us = 0;
  // Counts through 310 alone; the loop above has already shown that the other members match it.
  for (std::uint32_t mnc = 0; mnc < kCodeSpace; ++mnc) us += language_code::is_mnc(mnc, 310);
  EXPECT_EQ(us, 74u);
  // The largest code, asked through the last country of the group, and then through 317, just past
  // it.
  EXPECT_TRUE(language_code::is_mnc(970, 316));
  EXPECT_FALSE(language_code::is_mcc(317));
  EXPECT_FALSE(language_code::is_mnc(970, 317));
}

// ---------------------------------------------------------------------------------------------
// Validators

struct TextCase {
  std::string_view text;
  // Whether the validator accepts the whole text.
  bool valid;
};

// Runs one validator over its rows. It takes a plain function pointer, so it suits validators with
// text as their sole argument; is_mnc_code also needs a country and has its own table below. A
// failing row does not stop the others.
void check_all(bool (*validator)(std::string_view), std::initializer_list<TextCase> cases) {
  for (const auto& c : cases) {
    // PrintToString escapes unprintable bytes, so ill-formed or look-alike text can be told apart
    // in the failure message.
    EXPECT_EQ(validator(c.text), c.valid) << testing::PrintToString(std::string(c.text));
  }
}

// The whole text must equal a listed word once case is ignored, so "dark " with its space fails.
// Case follows Unicode rules, not ASCII ones: the KELVIN SIGN becomes k and completes "dark",
// while a fullwidth D stays fullwidth and does not match.
TEST(QualifierValidators, WordLists) {
  // Adds this label to any failure reported within the test.
  SCOPED_TRACE("colour mode");
  check_all(utils_impl::is_color_mode, {{"dark", true},
                                        {"Dark", true},
                                        {"LIGHT", true},
                                        {"night", false},
                                        {"dark ", false},
                                        {" dark", false},
                                        {"", false},
                                        {"darkk", false},
                                        {"dar", false},
                                        // U+212A KELVIN SIGN lowercases to k.
                                        {"DAR\u212A", true},
                                        {"dar\u212A", true},
                                        // Fullwidth letters lowercase to fullwidth letters, not ASCII.
                                        {"\uFF24ARK", false}});
}

// Case is ignored here as well. The KELVIN SIGN in front of "ar" gives "kar", which is no device,
// and a character added after "wearable" spoils an otherwise good word.
TEST(QualifierValidators, DeviceTypes) {
  check_all(utils_impl::is_device_type, {{"phone", true},
                                         {"tablet", true},
                                         {"car", true},
                                         {"tv", true},
                                         {"2in1", true},
                                         {"wearable", true},
                                         {"TV", true},
                                         {"Wearable", true},
                                         {"2IN1", true},
                                         {"pc", false},
                                         {"tablet ", false},
                                         {"phones", false},
                                         {"", false},
                                         {"2in", false},
                                         {"\u212Aar", false},
                                         {"wearable\u0130", false}});
}

// Lowercasing can change the length of a text. "HORIZONTAL" written with U+0130 has ten characters
// but eleven once lowercased, so it cannot equal the listed word.
TEST(QualifierValidators, Orientations) {
  check_all(utils_impl::is_orientation, {{"vertical", true},
                                         {"horizontal", true},
                                         {"Horizontal", true},
                                         {"VERTICAL", true},
                                         {"landscape", false},
                                         {"", false},
                                         // U+0130 lowercases to i followed by U+0307, so the word gains a character.
                                         {"HOR\u0130ZONTAL", false},
                                         {"VERT\u0130CAL", false},
                                         // U+0131 DOTLESS I is already lowercase and is not i.
                                         {"hor\u0131zontal", false}});
}

// "ldpi" may carry one, two or three x in front, but not four, and an x does not make the other
// densities valid: "xhdpi" fails.
TEST(QualifierValidators, ScreenDensities) {
  check_all(utils_impl::is_screen_density, {{"sdpi", true},
                                            {"mdpi", true},
                                            {"ldpi", true},
                                            {"xldpi", true},
                                            {"xxldpi", true},
                                            {"xxxldpi", true},
                                            {"XXXLDPI", true},
                                            {"hdpi", false},
                                            {"xhdpi", false},
                                            {"xxxxldpi", false},
                                            {"dpi", false},
                                            {"", false},
                                            {"xxld\u0131", false}});
}

// The text must be two characters, the first of which is uppercased and the second lowercased
// before the table lookup. "zH" thus becomes "Zh" and is found. Length is counted in characters,
// not bytes, and each mapping must yield the stored letter: "ß" is a single character even though
// its uppercase has two.
TEST(QualifierValidators, LanguageCodes) {
  check_all(utils_impl::is_language_code,
            {{"zh", true},
             {"ZH", true},
             {"zH", true},
             {"Zh", true},
             {"EN", true},
             {"tW", true},
             {"bh", false},
             {"zho", false},
             {"z", false},
             {"", false},
             {"zh_CN", false},
             {"zh-CN", false},
             {"cn", false},
             {"zh ", false},
             // Non-ASCII letters go through the Unicode mappings, one character at a time for the first.
             {"\u0131d", true},        // dotless i uppercases to I: "Id"
             {"m\u212A", true},        // KELVIN SIGN lowercases to k: "Mk"
             {"\u212Am", false},       // ... but is its own uppercase, so it stays
             {"\u017Fq", true},        // long s uppercases to S: "Sq"
             {"\u0131\u212A", true},   // five bytes giving "Ik"
             {"\u0130t", false},       // U+0130 stays uppercase and is not I
             {"d\u0130", false},       // and lowercases to two characters
             {"\u00DF", false},        // sharp s uppercases to SS, not Ss
             {"\uFF3A\uFF48", false},  // fullwidth Zh
             {"\xFF"
              "h",
              false},
             {"z\xC3", false}});
  // Each language is tried in all four casings: for "Zh" these are "Zh", "zh", "ZH" and "zH".
  for (std::string_view code : language_code::languages()) {
    const std::string lower = unicode::to_lower(code);
    const std::string upper = unicode::to_upper(code);
    // Indexing is valid because the EntryShapes test holds every code to two ASCII letters.
    const std::string swapped{lower[0], upper[1]};
    EXPECT_TRUE(utils_impl::is_language_code(code)) << code;
    EXPECT_TRUE(utils_impl::is_language_code(lower)) << lower;
    EXPECT_TRUE(utils_impl::is_language_code(upper)) << upper;
    EXPECT_TRUE(utils_impl::is_language_code(swapped)) << swapped;
  }
}

// Unlike languages, regions are matched exactly as written, so "Cn" fails where "Zh" and "zH" both
// pass as languages. This difference is what lets analysis refuse "cn" on its own.
TEST(QualifierValidators, RegionCodes) {
  check_all(utils_impl::is_region_code, {{"CN", true},
                                         {"US", true},
                                         {"GB", true},
                                         {"TW", true},
                                         {"cn", false},
                                         {"Cn", false},
                                         {"cN", false},
                                         {"UK", false},
                                         {"CHN", false},
                                         {"", false},
                                         {"C", false},
                                         {"CN ", false}});
  for (std::string_view code : language_code::regions()) {
    EXPECT_TRUE(utils_impl::is_region_code(code)) << code;
    // Lowercase forms must fail for the entire table, not just for the samples above.
    EXPECT_FALSE(utils_impl::is_region_code(unicode::to_lower(code))) << code;
  }
}

// The numeric check behind the text form. 460 + 65536 is 65996, which would turn into 460 if it
// were cut to 16 bits before the search.
TEST(QualifierValidators, Mcc) {
  EXPECT_TRUE(utils_impl::is_mcc(460));
  EXPECT_TRUE(utils_impl::is_mcc(461));
  EXPECT_TRUE(utils_impl::is_mcc(202));
  EXPECT_TRUE(utils_impl::is_mcc(750));
  EXPECT_FALSE(utils_impl::is_mcc(999));
  EXPECT_FALSE(utils_impl::is_mcc(0));
  EXPECT_FALSE(utils_impl::is_mcc(201));
  EXPECT_FALSE(utils_impl::is_mcc(460 + 65536));
}

// The text must begin with a lowercase "mcc". Further occurrences of "mcc" are dropped too, and
// what is left must read as an unsigned number that is a known country. "mcc4mcc60" leaves "460"
// and passes, "mmcc460" does not begin with the prefix, and "mcc213" passes because a country
// needs no networks here.
TEST(QualifierValidators, MccCodes) {
  check_all(utils_impl::is_mcc_code, {{"mcc460", true},
                                      {"mcc+460", true},
                                      {"mcc0460", true},
                                      {"mcc000000000460", true},
                                      {"mcc213", true},
                                      {"mcc4mcc60", true},
                                      {"mccmcc460mcc", true},
                                      {"mcc", false},
                                      {"mcc-460", false},
                                      {"mcc 460", false},
                                      {"mcc460 ", false},
                                      {"MCC460", false},
                                      {"Mcc460", false},
                                      {"mcc99999999999", false},
                                      {"mcc4294967756", false},  // 460 modulo 2^32: overflow, not wrapped
                                      {"mcc999", false},
                                      {"mcc+", false},
                                      {"mcc++460", false},
                                      {"mcc+-460", false},
                                      {"mc460", false},
                                      {"460", false},
                                      {"", false},
                                      {"mcc46O", false},
                                      {"mcc\u0664\u0666\u0660", false},
                                      {"mmcc460", false},
                                      {"mcc4\xFF"
                                       "60",
                                       false}});
}

// Follows the same pattern with "mnc", but the number is looked up within a given country.
// "mnc97mnc0" leaves "970", a code of 310. "mnc65536" and "mnc4294967296" would become the valid
// code 0 if cut to 16 or 32 bits, so they must fail.
TEST(QualifierValidators, MncCodes) {
  struct Case {
    std::string_view text;
    // The country to search in; 213 is valid but has no networks, while 0 is no country.
    std::uint32_t mcc;
    bool valid;
  };
  const Case cases[] = {
      {"mnc00", 460, true},          {"mnc000", 460, true},    {"mnc0", 460, true},   {"mnc+0", 460, true},
      {"mnc11", 460, true},          {"mnc04", 460, false},    {"mnc00", 213, false}, {"mnc00", 0, false},
      {"MNC00", 460, false},         {"mnc", 460, false},      {"mnc-0", 460, false}, {"mnc 0", 460, false},
      {"mnc501", 257, true},         {"mnc0501", 257, true},   {"mnc970", 316, true}, {"mnc97mnc0", 310, true},
      {"mnc00", 460 + 65536, false}, {"mnc65536", 460, false}, {"mcc00", 460, false}, {"mnc4294967296", 460, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils_impl::is_mnc_code(c.text, c.mcc), c.valid) << c.text << " in " << c.mcc;
  }
  // The numeric form, with the network first. The pair 0 and 460 passes in this order and fails
  // when swapped.
  EXPECT_TRUE(utils_impl::is_mnc(0, 460));
  EXPECT_TRUE(utils_impl::is_mnc(11, 460));
  EXPECT_FALSE(utils_impl::is_mnc(460, 0));  // the network code comes first
  EXPECT_FALSE(utils_impl::is_mnc(4, 460));
  EXPECT_TRUE(utils_impl::is_mnc(501, 257));
}

// Accepts one optional plus sign followed by ASCII digits up to the end of the text, and refuses
// anything else, spaces and minus signs included. The value must fit in 32 bits: 4294967295 is the
// largest accepted, and one more gives no value.
TEST(QualifierValidators, ReadUnsignedDecimal) {
  struct Case {
    std::string_view text;
    // No value means refused, which must stay distinct from the valid result 0.
    std::optional<std::uint32_t> value;
  };
  // Leading zeros do not count towards overflow, so a 22-digit text can still be valid and digit
  // count alone cannot decide. The last row passes its length explicitly; otherwise the text would
  // end at the NUL and read as a valid 1.
  const Case cases[] = {
      {"0", 0u},
      {"00", 0u},
      {"460", 460u},
      {"+460", 460u},
      {"+0", 0u},
      {"0000000000004294967295", 4294967295u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"18446744073709551616", std::nullopt},  // would wrap a 64-bit accumulator to 0
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-0", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"1+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\u0661", std::nullopt},
      {std::string_view("1\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils_impl::read_unsigned_decimal(c.text), c.value) << testing::PrintToString(std::string(c.text));
  }
}

// ---------------------------------------------------------------------------------------------
// Qualifier types

TEST(QualifierTypes, NamesInDeclarationOrder) {
  // The position in this array is the enumerator's numeric value, so reordering the enumeration
  // fails here.
  const std::string_view names[] = {"MCC",           "MNC",       "RegionCode",   "Orientation",
                                    "ScreenDensity", "ColorMode", "LanguageCode", "DeviceType"};
  // Both lists are indexed together below, so their lengths must match first.
  ASSERT_EQ(utils_impl::kQualifierTypes.size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(utils_impl::kQualifierTypes[i]), i);
    EXPECT_EQ(utils_impl::qualifier_type_name(utils_impl::kQualifierTypes[i]), names[i]);
  }
  // The eight types have the values 0 to 7, so 8 is the first value outside them; it yields an
  // empty name.
  EXPECT_EQ(utils_impl::qualifier_type_name(static_cast<QualifierType>(8)), "");
}

// ---------------------------------------------------------------------------------------------
// Analysis

struct AnalysisCase {
  // The whole name, with its hyphens and underscores.
  std::string_view name;
  // The pieces in the order they appear, each with its original spelling. An empty list means that
  // the name gives no qualifiers; analysis returns no partial result for a name it refuses.
  std::vector<Qualifier> expected;
};

// Compares whole lists, so a surplus piece, a wrong type or a changed order fails as much as a
// piece that is absent.
void check_analysis(const std::vector<AnalysisCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(utils_impl::analyze_qualifier(c.name), c.expected) << testing::PrintToString(std::string(c.name));
  }
}

// Underscores divide a locale into pieces. A two-letter piece is tried as a language before it is
// tried as a region, so "TW" in "zh_TW" is the language Tw, whereas "GB" is no language and
// becomes a region. Pieces of three or four letters count as languages without a lookup, but not
// when they stand alone, as "zho" shows. Empty pieces are skipped, and one piece that fits nothing
// empties the whole result.
TEST(QualifierAnalysis, Locales) {
  check_analysis({
      {"zh_CN", {{"zh", Language}, {"CN", Region}}},
      {"CN", {{"CN", Region}}},
      {"cn", {}},
      {"TW", {{"TW", Language}}},  // Twi
      {"tw", {{"tw", Language}}},
      {"zh", {{"zh", Language}}},
      {"es_ES", {{"es", Language}, {"ES", Language}}},
      {"zh_TW", {{"zh", Language}, {"TW", Language}}},
      {"en_GB", {{"en", Language}, {"GB", Region}}},
      {"zh_Hans_CN", {{"zh", Language}, {"Hans", Language}, {"CN", Region}}},
      {"yue_Hant_HK", {{"yue", Language}, {"Hant", Language}, {"HK", Region}}},
      {"en_us", {}},
      {"zh_CN_x1", {}},
      {"zh_CN_", {{"zh", Language}, {"CN", Region}}},
      {"_zh__CN", {{"zh", Language}, {"CN", Region}}},
      {"zh_car", {{"zh", Language}, {"car", Language}}},  // three letters: not looked up
      {"zh_Hansx", {}},
      {"zh_Ha1", {}},
      {"zh_H4ns", {}},
      {"zh_Han-", {{"zh", Language}, {"Han", Language}}},
      {"bh_IN", {}},
      {"UK", {{"UK", Language}}},  // Ukrainian; the region is GB
      {"zho", {}},
      {"_", {}},  // an underscore part without pieces adds nothing
      {"__-dark", {{"dark", Color}}},
  });
}

// Hyphens divide a name into parts. After a locale, another one may follow only if it has an
// underscore: "en-zh_CN" passes, while "en-zh" and "zh-CN" do not. Once a device, orientation,
// colour mode or density has been read, no locale may follow, so "phone-zh_CN" gives nothing.
TEST(QualifierAnalysis, LaterParts) {
  check_analysis({
      {"en_US-phone-dark", {{"en", Language}, {"US", Region}, {"phone", Device}, {"dark", Color}}},
      {"zh-CN", {}},  // a bare region code only as the first part
      {"en-zh_CN", {{"en", Language}, {"zh", Language}, {"CN", Region}}},
      {"phone-zh_CN", {}},
      {"zh_CN-en_US", {{"zh", Language}, {"CN", Region}, {"en", Language}, {"US", Region}}},
      {"en-zh", {}},  // nor a bare language code
      {"en-phone-zh_CN", {}},
      {"CN-vertical-car-light-ldpi",
       {{"CN", Region}, {"vertical", Orientation}, {"car", Device}, {"light", Color}, {"ldpi", Density}}},
      {"en_US-phone-dark-zh", {}},
  });
}

// These kinds must appear as orientation, device, colour mode, density; some may be left out, but
// none may repeat or step back. "tablet-ldpi" skips the colour mode and passes, "dark-phone"
// returns to an earlier kind and fails. Empty parts between hyphens are ignored, so "phone--dark"
// equals "phone-dark".
TEST(QualifierAnalysis, OrderedKinds) {
  check_analysis({
      {"vertical-phone-dark-xxldpi",
       {{"vertical", Orientation}, {"phone", Device}, {"dark", Color}, {"xxldpi", Density}}},
      {"dark-phone", {}},
      {"phone-phone", {}},
      {"phone-vertical", {}},
      {"vertical-horizontal", {}},
      {"xxldpi-dark", {}},
      {"xxldpi", {{"xxldpi", Density}}},
      {"tablet-ldpi", {{"tablet", Device}, {"ldpi", Density}}},
      {"horizontal-light", {{"horizontal", Orientation}, {"light", Color}}},
      {"DARK", {{"DARK", Color}}},
      {"tv", {{"tv", Device}}},
      {"TV", {{"TV", Region}}},  // Tuvalu: the first part is tried as a region before the ordered kinds
      {"Tv", {{"Tv", Device}}},
      {"phone--dark", {{"phone", Device}, {"dark", Color}}},
      {"-phone-", {{"phone", Device}}},
      {"phone-night", {}},
      {"", {}},
      {"-", {}},
      {"--", {}},
      {"base", {}},
      {"rawfile", {}},
      {"resfile", {}},
  });
}

// The country and network codes must be the first two pieces of the first part, and they are valid
// only as a pair: "mcc460" alone fails. A locale may follow after an underscore or a hyphen with
// the same result. An empty piece is skipped after the pair but not inside it, so "mcc460__mnc00"
// fails where "mcc460_mnc00__zh" passes.
TEST(QualifierAnalysis, MccMnc) {
  check_analysis({
      {"mcc460_mnc00", {{"mcc460", MCC}, {"mnc00", MNC}}},
      {"mcc460_mnc00-zh_CN", {{"mcc460", MCC}, {"mnc00", MNC}, {"zh", Language}, {"CN", Region}}},
      {"mcc460_mnc00_zh_CN", {{"mcc460", MCC}, {"mnc00", MNC}, {"zh", Language}, {"CN", Region}}},
      {"mcc460_mnc00_", {{"mcc460", MCC}, {"mnc00", MNC}}},
      {"mcc460_mnc00__zh", {{"mcc460", MCC}, {"mnc00", MNC}, {"zh", Language}}},
      {"mcc460_mnc00-vertical", {{"mcc460", MCC}, {"mnc00", MNC}, {"vertical", Orientation}}},
      {"mcc460_mnc00_zh_Hans_CN-phone-dark",
       {{"mcc460", MCC},
        {"mnc00", MNC},
        {"zh", Language},
        {"Hans", Language},
        {"CN", Region},
        {"phone", Device},
        {"dark", Color}}},
      {"mcc0460_mnc000", {{"mcc0460", MCC}, {"mnc000", MNC}}},
      {"mcc4mcc60_mnc00", {{"mcc4mcc60", MCC}, {"mnc00", MNC}}},
      {"mcc310_mnc970", {{"mcc310", MCC}, {"mnc970", MNC}}},
      {"mcc257_mnc501", {{"mcc257", MCC}, {"mnc501", MNC}}},
      {"mcc460_mnc04", {}},
      {"mcc460", {}},
      {"mcc460_", {}},
      {"MCC460_MNC00", {}},
      {"mcc460_zh_mnc00", {}},
      {"mcc460_mnc00_x1", {}},
      {"mcc460_mnc00-mcc460_mnc00", {}},  // MCC and MNC only in the first part
      {"zh_CN-mcc460_mnc00", {}},
      {"mcc213_mnc00", {}},
      {"mcc999_mnc00", {}},
      {"mcc460__mnc00", {}},  // the network code must be the second piece
      {"mcc_mnc00", {}},
      {"mcc460_mnc", {}},
      {"mcc460_mnc00_mnc00", {}},
  });
}

// The three-or-four limit for unlisted language pieces counts bytes, not characters. "Hän" has
// four bytes and passes, "Hänt" has five and fails, and a single ä has only two. A piece outside
// that limit can still pass through the two-character language lookup, as the five bytes giving
// "Ik" do. The values keep the original text, not the case-mapped form.
TEST(QualifierAnalysis, UnicodeText) {
  check_analysis({
      {"DAR\u212A", {{"DAR\u212A", Color}}},  // KELVIN SIGN lowercases to k; the value keeps it
      {"phone-DAR\u212A", {{"phone", Device}, {"DAR\u212A", Color}}},
      {"HOR\u0130ZONTAL", {}},
      {"\u0131d", {{"\u0131d", Language}}},
      {"\u0131d-dark", {{"\u0131d", Language}, {"dark", Color}}},
      {"zh_H\u00E4n", {{"zh", Language}, {"H\u00E4n", Language}}},  // four bytes, all letters
      {"zh_H\u00E4nt", {}},                                         // five bytes
      {"zh_\u00E4\u00E4", {{"zh", Language}, {"\u00E4\u00E4", Language}}},
      {"zh_\u00E4", {}},
      {"zh_\u4E2D", {{"zh", Language}, {"\u4E2D", Language}}},  // one three-byte letter
      {"zh_\u0661\u0662", {}},                                  // Arabic-Indic digits are not letters
      {"zh_\u00E41", {}},
      {"zh_\u0131\u212A", {{"zh", Language}, {"\u0131\u212A", Language}}},  // five bytes giving "Ik"
      {"zh_\u212A\u212A", {}},
      {"zh_\u0301\u0301", {}},  // combining marks are not alphabetic
  });
}

// One broken byte sequence anywhere refuses the complete name, even when the other parts are good,
// as in "zh_CN-\xFF". Several pieces have three bytes, so their length alone would let them
// through. \xED\xA0\x80 would encode a surrogate, which UTF-8 does not allow.
TEST(QualifierAnalysis, IllFormedUtf8IsRejected) {
  check_analysis({
      {"\xFF", {}},
      {"\xC3", {}},
      {"\xE2\x84", {}},
      {"zh_\xFF\xFF\xFF", {}},
      {"zh_H\xC3", {}},
      {"zh_\xC3\xA4\xC3", {}},
      {"dar\xFF", {}},
      {"DAR\xE2\x84", {}},
      {"mcc460_mnc\xFF", {}},
      {"mcc\xFF_mnc00", {}},
      {"zh_CN-\xFF", {}},
      {"\xED\xA0\x80-dark", {}},
  });
  // The validators must refuse broken text themselves, since they can be called without the
  // analysis. The samples include a stray byte, sequences cut short, and good characters followed
  // by a bad byte.
  for (std::string_view text : {"\xFF", "\xC3", "zh\xFF", "\xE2\x84\xAA\xFF", "\xF0\x9F\x98"}) {
    EXPECT_FALSE(utils_impl::is_color_mode(text));
    EXPECT_FALSE(utils_impl::is_device_type(text));
    EXPECT_FALSE(utils_impl::is_language_code(text));
    EXPECT_FALSE(utils_impl::is_orientation(text));
    EXPECT_FALSE(utils_impl::is_region_code(text));
    EXPECT_FALSE(utils_impl::is_screen_density(text));
    EXPECT_FALSE(utils_impl::is_mcc_code(text));
    // 460 is a country with networks, so the refusal must come from the text.
    EXPECT_FALSE(utils_impl::is_mnc_code(text, 460));
  }
}

}  // namespace
}  // namespace tessaly::utils::qualifier
