#include "utils/qualifier/language_code/language_code.h"

#include <algorithm>
#include <array>
#include <functional>

namespace tessaly::utils::qualifier::language_code {
namespace {

// Language codes: the two-letter codes of ISO 639-1 except "bh" (a collective code for the Bihari
// languages rather than the code of one language), written with the first letter uppercase and the
// second lowercase. One row per first letter, ascending byte order.
// The tables keep their hand-made rows (one per first letter, digit or group); the formatter leaves them.
// clang-format off
constexpr auto kLanguageCodes = std::to_array<std::string_view>({
    "Aa", "Ab", "Ae", "Af", "Ak", "Am", "An", "Ar", "As", "Av", "Ay", "Az",
    "Ba", "Be", "Bg", "Bi", "Bm", "Bn", "Bo", "Br", "Bs",
    "Ca", "Ce", "Ch", "Co", "Cr", "Cs", "Cu", "Cv", "Cy",
    "Da", "De", "Dv", "Dz",
    "Ee", "El", "En", "Eo", "Es", "Et", "Eu",
    "Fa", "Ff", "Fi", "Fj", "Fo", "Fr", "Fy",
    "Ga", "Gd", "Gl", "Gn", "Gu", "Gv",
    "Ha", "He", "Hi", "Ho", "Hr", "Ht", "Hu", "Hy", "Hz",
    "Ia", "Id", "Ie", "Ig", "Ii", "Ik", "Io", "Is", "It", "Iu",
    "Ja", "Jv",
    "Ka", "Kg", "Ki", "Kj", "Kk", "Kl", "Km", "Kn", "Ko", "Kr", "Ks", "Ku", "Kv", "Kw", "Ky",
    "La", "Lb", "Lg", "Li", "Ln", "Lo", "Lt", "Lu", "Lv",
    "Mg", "Mh", "Mi", "Mk", "Ml", "Mn", "Mr", "Ms", "Mt", "My",
    "Na", "Nb", "Nd", "Ne", "Ng", "Nl", "Nn", "No", "Nr", "Nv", "Ny",
    "Oc", "Oj", "Om", "Or", "Os",
    "Pa", "Pi", "Pl", "Ps", "Pt",
    "Qu",
    "Rm", "Rn", "Ro", "Ru", "Rw",
    "Sa", "Sc", "Sd", "Se", "Sg", "Si", "Sk", "Sl", "Sm", "Sn", "So", "Sq", "Sr", "Ss", "St", "Su",
    "Sv", "Sw",
    "Ta", "Te", "Tg", "Th", "Ti", "Tk", "Tl", "Tn", "To", "Tr", "Ts", "Tt", "Tw", "Ty",
    "Ug", "Uk", "Ur", "Uz",
    "Ve", "Vi", "Vo",
    "Wa", "Wo",
    "Xh",
    "Yi", "Yo",
    "Za", "Zh", "Zu",
});

// Region codes: the alpha-2 codes of ISO 3166-1, uppercase, ascending. One row per first letter,
// continued after sixteen codes.
constexpr auto kRegionCodes = std::to_array<std::string_view>({
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX", "AZ",
    "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR", "BS",
    "BT", "BV", "BW", "BY", "BZ",
    "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO", "CR", "CU", "CV", "CW",
    "CX", "CY", "CZ",
    "DE", "DJ", "DK", "DM", "DO", "DZ",
    "EC", "EE", "EG", "EH", "ER", "ES", "ET",
    "FI", "FJ", "FK", "FM", "FO", "FR",
    "GA", "GB", "GD", "GE", "GF", "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT",
    "GU", "GW", "GY",
    "HK", "HM", "HN", "HR", "HT", "HU",
    "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT",
    "JE", "JM", "JO", "JP",
    "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ",
    "LA", "LB", "LC", "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY",
    "MA", "MC", "MD", "ME", "MF", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS",
    "MT", "MU", "MV", "MW", "MX", "MY", "MZ",
    "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ",
    "OM",
    "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY",
    "QA",
    "RE", "RO", "RS", "RU", "RW",
    "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR", "SS",
    "ST", "SV", "SX", "SY", "SZ",
    "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN", "TO", "TR", "TT", "TV", "TW", "TZ",
    "UA", "UG", "UM", "US", "UY", "UZ",
    "VA", "VC", "VE", "VG", "VI", "VN", "VU",
    "WF", "WS",
    "YE", "YT",
    "ZA", "ZM", "ZW",
});

// Mobile country codes of ITU-T E.212, ascending. One row (or more) per first digit, which is the
// geographic zone: 2 Europe, 3 North America and the Caribbean, 4 Asia and the Middle East,
// 5 Oceania and South-East Asia, 6 Africa, 7 South and Central America.
constexpr auto kMccs = std::to_array<std::uint16_t>({
    202, 204, 206, 208, 212, 213, 214, 216, 218, 219, 220, 222, 225, 226, 228, 230,
    231, 232, 234, 235, 238, 240, 242, 244, 246, 247, 248, 250, 255, 257, 259, 260,
    262, 266, 268, 270, 272, 274, 276, 278, 280, 282, 283, 284, 286, 288, 290, 292,
    293, 294, 295, 297,
    302, 308, 310, 311, 312, 313, 314, 315, 316, 330, 332, 334, 338, 340, 342, 344,
    346, 348, 350, 352, 354, 356, 358, 360, 362, 363, 364, 365, 366, 368, 370, 372,
    374, 376,
    400, 401, 402, 404, 405, 406, 410, 412, 413, 414, 415, 416, 417, 418, 419, 420,
    421, 422, 424, 425, 426, 427, 428, 429, 430, 431, 432, 434, 436, 437, 438, 440,
    441, 450, 452, 454, 455, 456, 457, 460, 461, 466, 467, 470, 472,
    502, 505, 510, 514, 515, 520, 525, 528, 530, 534, 535, 536, 537, 539, 540, 541,
    542, 543, 544, 545, 546, 547, 548, 549, 550, 551, 552, 555,
    602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617,
    618, 619, 620, 621, 622, 623, 624, 625, 626, 627, 628, 629, 630, 631, 632, 633,
    634, 635, 636, 637, 638, 639, 640, 641, 642, 643, 645, 646, 647, 648, 649, 650,
    651, 652, 653, 654, 655, 657,
    702, 704, 706, 708, 710, 712, 714, 716, 722, 724, 730, 732, 734, 736, 738, 740,
    742, 744, 746, 748, 750,
});

// Mobile network codes per country, after the ITU-T E.212 assignments. Network codes are numbers:
// the texts 0, 00 and 000 are the same code.
//
// Layout: one group per set of network codes that several countries share, written
//   mcc, mcc, ..., kMncs, code, code, first, kTo, last, ..., kEnd,
// where "first, kTo, last" stands for every code from first to last inclusive. Within a group the
// codes ascend; the groups are in the order of their first country. Countries of kMccs without a
// group have no network code. The markers lie above every country and network code (all < 1000).
constexpr std::uint16_t kMncs = 0xFFFF;  // the countries of the group end, its network codes follow
constexpr std::uint16_t kTo = 0xFFFE;    // the codes from the one before to the one after
constexpr std::uint16_t kEnd = 0xFFFD;   // the group ends

constexpr bool is_code(std::uint16_t entry) { return entry < kEnd; }

constexpr auto kNetworkGroups = std::to_array<std::uint16_t>({
    202, kMncs, 1, 5, 9, 10, kEnd,
    204, kMncs, 2, 4, 8, kTo, 10, 12, 14, 16, 17, 20, kEnd,
    206, 280, 629, 650, kMncs, 1, 10, kEnd,
    208, kMncs, 0, kTo, 2, 10, 11, 13, kTo, 15, 20, kTo, 22, 88, kEnd,
    212, 278, 292, 308, 368, 540, 541, 546, 555, 626, 636, 638, 651, 657, kMncs, 1, kEnd,
    214, kMncs, 1, 3, kTo, 9, 15, 19, kTo, 23, kEnd,
    216, kMncs, 1, 30, 70, kEnd,
    218, kMncs, 3, 5, 90, kEnd,
    219, 609, 617, 633, kMncs, 1, 2, 10, kEnd,
    220, 282, 525, kMncs, 1, kTo, 3, 5, kEnd,
    222, kMncs, 1, 2, 7, 10, 30, 77, 88, 98, 99, kEnd,
    226, kMncs, 1, kTo, 6, 10, 11, kEnd,
    228, kMncs, 1, kTo, 3, 6, kTo, 8, kEnd,
    230, kMncs, 1, kTo, 4, 99, kEnd,
    231, kMncs, 1, 2, 4, 6, 99, kEnd,
    232, kMncs, 1, 3, 5, 7, 9, 11, 12, 15, 91, kEnd,
    234, 235, kMncs, 0, kTo, 4, 9, kTo, 16, 18, 19, 22, 24, 25, 30, kTo, 34, 50, 55, 58, 76, kTo, 78, kEnd,
    238, kMncs, 1, 2, 10, 77, kEnd,
    240, kMncs, 1, 3, 5, kTo, 10, 21, 24, kEnd,
    242, kMncs, 1, kTo, 9, 11, 23, kEnd,
    244, kMncs, 3, 5, 7, 11, 12, 14, 15, 21, 91, kEnd,
    246, kMncs, 1, kTo, 3, 5, 6, kEnd,
    247, kMncs, 1, kTo, 3, 5, 7, kTo, 9, kEnd,
    248, 372, 416, 422, 608, 632, kMncs, 2, 3, kEnd,
    250, kMncs, 1, kTo, 6, 9, kTo, 13, 16, 17, 19, 20, 23, 28, 30, 35, 38, 39, 99, kEnd,
    255, kMncs, 1, 3, kTo, 5, 7, 21, 23, kEnd,
    257, kMncs, 1, kTo, 3, 501, kEnd,
    259, kMncs, 1, kTo, 5, 99, kEnd,
    260, kMncs, 7, 10, kTo, 12, 15, kTo, 17, kEnd,
    262, kMncs, 1, kTo, 9, 11, 15, 16, 42, 43, 77, 92, 901, kEnd,
    266, kMncs, 1, 6, kEnd,
    268, kMncs, 1, 3, 6, 21, kEnd,
    270, kMncs, 1, 77, 99, kEnd,
    272, kMncs, 1, 2, 7, kEnd,
    274, kMncs, 1, kTo, 4, 7, 8, 11, 12, kEnd,
    276, 370, 429, 607, 614, 623, 628, 646, 706, 714, kMncs, 1, kTo, 4, kEnd,
    283, kMncs, 10, kEnd,
    284, kMncs, 1, 3, kTo, 5, kEnd,
    286, 294, 602, 603, 605, 613, 645, 736, kMncs, 1, kTo, 3, kEnd,
    288, 297, 350, 414, 417, 438, 472, 542, 610, 624, 625, 649, 738, kMncs, 1, 2, kEnd,
    293, kMncs, 40, 41, 64, 70, kEnd,
    295, kMncs, 1, 2, 4, 5, 77, kEnd,
    302, kMncs, 220, 221, 270, 320, 350, 360, 361, 370, 380, 490, 500, 510, 610, 620, 640, 653,
        655, kTo, 657, 660, 680, 710, 720, 780, kEnd,
    310, 311, 312, 313, 314, 315, 316, kMncs, 4, 5, 10, 12, 13, 26, 30, 32, 34, 40, 46, 59, 60, 70, 80, 90,
        100, 110, 120, 140, 150, 170, 180, 190, 250, 300, 320, 330, 340, 370, 380, 390, 400, 410, 420, 440,
        450, 460, 470, 480, 490, 500, 510, 520, 540, 560, 570, 580, 590, 610, 620, 630, 640, 650, 660, 670,
        680, 690, 730, 740, 760, 770, 790, 830, 840, 850, 870, 880, 890, 900, 910, 950, 960, 970, kEnd,
    330, kMncs, 0, 110, kEnd,
    334, kMncs, 10, 20, 30, 40, 50, kEnd,
    338, kMncs, 5, 50, 70, kEnd,
    342, kMncs, 750, kEnd,
    344, kMncs, 30, kEnd,
    346, kMncs, 50, kEnd,
    348, kMncs, 570, 770, kEnd,
    352, kMncs, 30, 110, kEnd,
    356, kMncs, 50, 70, kEnd,
    360, kMncs, 70, 100, 110, kEnd,
    362, kMncs, 51, 69, 91, 94, 95, kEnd,
    363, 421, 536, 704, kMncs, 2, kEnd,
    364, kMncs, 390, kEnd,
    366, 547, kMncs, 20, kEnd,
    374, kMncs, 130, kEnd,
    376, kMncs, 350, 352, kEnd,
    400, kMncs, 2, kTo, 4, kEnd,
    401, kMncs, 2, 7, 8, 77, kEnd,
    402, kMncs, 11, 77, kEnd,
    404, 405, 406, kMncs, 1, kTo, 5, 7, 9, kTo, 15, 17, 19, kTo, 22, 24, kTo, 39, 41, kTo, 49, 51, kTo, 60,
        62, 64, 66, kTo, 72, 74, 76, 78, 80, kTo, 93, 96, 750, kTo, 756, 799, kTo, 812, 818, kTo, 822, 824,
        827, 834, 844, 845, 848, 850, 855, 864, 865, 875, 880, 881, 912, kTo, 914, 917, 927, 929, kEnd,
    410, kMncs, 1, 3, 6, 7, kEnd,
    415, kMncs, 3, 5, kEnd,
    418, kMncs, 5, 8, 20, 30, 92, kEnd,
    419, 746, kMncs, 3, 4, kEnd,
    420, 627, 648, kMncs, 1, 3, 4, kEnd,
    426, 643, 712, kMncs, 1, 4, kEnd,
    427, kMncs, 1, 2, 5, kEnd,
    428, kMncs, 99, kEnd,
    432, kMncs, 11, 14, 19, 32, 35, 93, kEnd,
    434, kMncs, 5, 6, kEnd,
    436, kMncs, 1, kTo, 4, 12, kEnd,
    437, kMncs, 3, 5, 9, kEnd,
    440, 441, kMncs, 0, kTo, 4, 6, kTo, 56, 58, 60, kTo, 69, 71, kTo, 77, 79, kTo, 90, 92, kTo, 99, kEnd,
    450, kMncs, 2, kTo, 6, 8, kEnd,
    452, kMncs, 1, kTo, 8, kEnd,
    454, kMncs, 4, kTo, 6, 12, 13, 16, 29, kEnd,
    455, kMncs, 4, kTo, 6, kEnd,
    456, kMncs, 1, 2, 4, 5, 8, 11, 18, kEnd,
    457, kMncs, 1, kTo, 3, 8, kEnd,
    460, 461, kMncs, 0, kTo, 3, 5, kTo, 7, 9, 11, 15, 20, kEnd,
    466, kMncs, 3, 5, 6, 11, 89, 92, 93, 97, 99, kEnd,
    467, kMncs, 192, 193, kEnd,
    470, 611, kMncs, 1, kTo, 5, kEnd,
    502, kMncs, 1, 11, kTo, 13, 16, kTo, 19, 150, kEnd,
    505, kMncs, 1, kTo, 3, 5, 8, kTo, 10, 13, kTo, 15, 24, 38, 71, 72, 88, 90, 99, kEnd,
    510, kMncs, 0, 1, 3, 9, 10, 20, 27, kEnd,
    515, kMncs, 1, kTo, 3, 5, 18, kEnd,
    520, kMncs, 0, kTo, 2, 15, 18, 23, 88, 99, kEnd,
    528, kMncs, 2, 11, kEnd,
    530, kMncs, 0, kTo, 6, 24, kEnd,
    537, 615, 620, kMncs, 1, 3, kEnd,
    539, kMncs, 88, kEnd,
    544, kMncs, 11, kEnd,
    545, kMncs, 9, kEnd,
    549, kMncs, 1, 27, kEnd,
    552, kMncs, 1, 80, kEnd,
    604, 740, kMncs, 0, 1, kEnd,
    606, kMncs, 0, kTo, 3, 6, kEnd,
    612, kMncs, 2, kTo, 6, kEnd,
    616, 622, 652, kMncs, 1, 2, 4, kEnd,
    618, kMncs, 1, 2, 4, 7, 20, kEnd,
    619, kMncs, 1, kTo, 5, 25, kEnd,
    621, kMncs, 20, 25, 40, 50, 60, kEnd,
    630, kMncs, 1, 2, 5, 10, 86, 89, kEnd,
    631, kMncs, 2, 4, kEnd,
    634, kMncs, 1, 5, 7, kEnd,
    635, kMncs, 12, 13, kEnd,
    637, kMncs, 1, 4, 10, 25, 30, 60, 82, kEnd,
    639, kMncs, 2, 3, 5, 7, kEnd,
    640, kMncs, 2, kTo, 5, 8, 9, 11, kEnd,
    641, kMncs, 1, 11, 22, kEnd,
    642, kMncs, 1, kTo, 3, 7, 8, 82, kEnd,
    647, kMncs, 0, 2, 10, kEnd,
    655, kMncs, 1, 2, 6, 7, 10, 13, kEnd,
    702, kMncs, 67, 99, kEnd,
    708, kMncs, 1, 2, 30, 40, kEnd,
    710, kMncs, 21, 73, kEnd,
    716, kMncs, 6, 7, kEnd,
    722, kMncs, 10, 20, 34, 36, 70, 341, kEnd,
    724, kMncs, 0, 2, kTo, 7, 10, 11, 15, 16, 23, 32, kTo, 34, 39, kEnd,
    730, kMncs, 1, kTo, 4, 8, kTo, 10, 99, kEnd,
    732, kMncs, 2, 101, kTo, 103, 111, 123, kEnd,
    734, kMncs, 4, 6, kEnd,
    744, kMncs, 1, 2, 4, kTo, 6, kEnd,
    748, kMncs, 1, 7, 10, kEnd,
});
// clang-format on

// The groups unpacked for lookup: every range of network codes once, and every country with the
// slice of ranges that holds its set, sorted by country.
struct MncRange {
  std::uint16_t first;
  std::uint16_t last;
};

struct CountryNetworks {
  std::uint16_t mcc;
  std::uint16_t begin;  // index of the country's first range in NetworkTable::ranges
  std::uint16_t end;    // one past its last range
};

template <std::size_t Countries, std::size_t Ranges>
struct NetworkTable {
  std::array<CountryNetworks, Countries> countries{};
  std::array<MncRange, Ranges> ranges{};
};

// Reads kNetworkGroups group by group; `on_mcc` sees each country of a group, `on_range` each range
// of its codes, `on_end` the end of the group. Returns false when the groups are not laid out as the
// table comment says (an empty group, a misplaced marker, codes out of order, a missing end).
template <class OnMcc, class OnRange, class OnEnd>
constexpr bool read_groups(std::span<const std::uint16_t> data, OnMcc on_mcc, OnRange on_range, OnEnd on_end) {
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t countries = 0;
    for (; i < data.size() && is_code(data[i]); ++i, ++countries) on_mcc(data[i]);
    if (countries == 0 || i == data.size() || data[i] != kMncs) return false;
    ++i;
    std::size_t ranges = 0;
    std::uint32_t previous_last = 0;
    while (i < data.size() && is_code(data[i])) {
      const std::uint16_t first = data[i++];
      std::uint16_t last = first;
      if (i < data.size() && data[i] == kTo) {
        if (i + 1 == data.size() || !is_code(data[i + 1]) || data[i + 1] <= first) return false;
        last = data[i + 1];
        i += 2;
      }
      if (ranges > 0 && first <= previous_last) return false;
      previous_last = last;
      ++ranges;
      on_range(MncRange{first, last});
    }
    if (ranges == 0 || i == data.size() || data[i] != kEnd) return false;
    ++i;
    on_end();
  }
  return true;
}

struct GroupSizes {
  bool well_formed;
  std::size_t countries;
  std::size_t ranges;
};

constexpr GroupSizes measure_groups() {
  GroupSizes sizes{false, 0, 0};
  sizes.well_formed = read_groups(
      kNetworkGroups, [&](std::uint16_t) { ++sizes.countries; }, [&](MncRange) { ++sizes.ranges; }, [] {});
  return sizes;
}

constexpr GroupSizes kGroupSizes = measure_groups();
static_assert(kGroupSizes.well_formed, "kNetworkGroups does not follow its layout");
static_assert(kGroupSizes.ranges <= 0xFFFF, "range indices are 16 bits wide");

constexpr auto build_network_table() {
  NetworkTable<kGroupSizes.countries, kGroupSizes.ranges> table;
  std::size_t country = 0, range = 0, group_country = 0, group_range = 0;
  read_groups(
      kNetworkGroups, [&](std::uint16_t mcc) { table.countries[country++].mcc = mcc; },
      [&](MncRange r) { table.ranges[range++] = r; },
      [&] {
        for (; group_country < country; ++group_country) {
          table.countries[group_country].begin = static_cast<std::uint16_t>(group_range);
          table.countries[group_country].end = static_cast<std::uint16_t>(range);
        }
        group_range = range;
      });
  std::ranges::sort(table.countries, {}, &CountryNetworks::mcc);
  return table;
}

constexpr auto kNetworkTable = build_network_table();

// Every table is strictly ascending (sorted, no duplicates), so binary search finds each entry.
constexpr bool strictly_ascending(const auto& table, auto projection) {
  return std::ranges::adjacent_find(table, std::ranges::greater_equal{}, projection) == std::ranges::end(table);
}
static_assert(strictly_ascending(kLanguageCodes, std::identity{}));
static_assert(strictly_ascending(kRegionCodes, std::identity{}));
static_assert(strictly_ascending(kMccs, std::identity{}));
static_assert(strictly_ascending(kNetworkTable.countries, &CountryNetworks::mcc), "a country is in two groups");
static_assert(std::ranges::all_of(kNetworkTable.countries,
                                  [](const CountryNetworks& c) { return std::ranges::binary_search(kMccs, c.mcc); }),
              "a country with network codes is missing from kMccs");

std::span<const MncRange> networks_of(const CountryNetworks& country) noexcept {
  return std::span(kNetworkTable.ranges).subspan(country.begin, country.end - country.begin);
}

}  // namespace

bool is_language(std::string_view code) noexcept { return std::ranges::binary_search(kLanguageCodes, code); }

bool is_region(std::string_view code) noexcept { return std::ranges::binary_search(kRegionCodes, code); }

bool is_mcc(std::uint32_t mcc) noexcept {
  return std::ranges::binary_search(kMccs, mcc, {}, [](std::uint16_t m) { return std::uint32_t{m}; });
}

bool is_mnc(std::uint32_t mnc, std::uint32_t mcc) noexcept {
  const auto& countries = kNetworkTable.countries;
  const auto country =
      std::ranges::lower_bound(countries, mcc, {}, [](const CountryNetworks& c) { return std::uint32_t{c.mcc}; });
  if (country == countries.end() || country->mcc != mcc) return false;
  // The first range that does not end below `mnc` is the only one that can hold it.
  const auto ranges = networks_of(*country);
  const auto range = std::ranges::lower_bound(ranges, mnc, {}, [](const MncRange& r) { return std::uint32_t{r.last}; });
  return range != ranges.end() && range->first <= mnc;
}

std::span<const std::string_view> languages() noexcept { return kLanguageCodes; }
std::span<const std::string_view> regions() noexcept { return kRegionCodes; }
std::span<const std::uint16_t> mccs() noexcept { return kMccs; }

std::size_t language_count() noexcept { return kLanguageCodes.size(); }
std::size_t region_count() noexcept { return kRegionCodes.size(); }
std::size_t mcc_count() noexcept { return kMccs.size(); }
std::size_t mcc_with_mnc_count() noexcept { return kNetworkTable.countries.size(); }

std::size_t mnc_pair_count() noexcept {
  std::size_t pairs = 0;
  for (const CountryNetworks& country : kNetworkTable.countries) {
    for (const MncRange& r : networks_of(country)) pairs += std::size_t{r.last} - r.first + 1;
  }
  return pairs;
}

std::uint32_t max_mnc() noexcept {
  std::uint32_t largest = 0;
  for (const MncRange& r : kNetworkTable.ranges) largest = std::max<std::uint32_t>(largest, r.last);
  return largest;
}

}  // namespace tessaly::utils::qualifier::language_code
