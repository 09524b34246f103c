#include "utils/url/idna.h"

#include <algorithm>

#include "utils/unicode/normalize.h"
#include "utils/unicode/unicode.h"
#include "utils/url/punycode.h"

namespace tessaly::utils::url {
namespace {

using unicode::BidiClass;
using unicode::IdnaStatus;
using unicode::JoiningType;

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr unsigned kVirama = 9;  // Canonical_Combining_Class Virama

bool starts_with_xn(std::u32string_view label) {
  return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

bool is_ascii(std::u32string_view label) {
  return std::ranges::all_of(label, [](char32_t c) { return c < 0x80; });
}

// https://www.rfc-editor.org/rfc/rfc5892#appendix-A.1 and A.2 (ContextJ).
bool satisfies_context_j(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (c != kZwnj && c != kZwj) continue;
    // If Canonical_Combining_Class(Before(cp)) .eq. Virama Then True;
    if (i > 0 && unicode::combining_class(label[i - 1]) == kVirama) continue;
    // ZERO WIDTH JOINER: otherwise False.
    if (c == kZwj) return false;
    // ZERO WIDTH NON-JOINER: If RegExpMatch((Joining_Type:{L,D})(Joining_Type:T)*\u200C
    // (Joining_Type:T)*(Joining_Type:{R,D})) Then True;
    std::size_t before = i;
    while (before > 0 && unicode::joining_type(label[before - 1]) == JoiningType::Transparent) --before;
    if (before == 0) return false;
    const JoiningType left = unicode::joining_type(label[before - 1]);
    if (left != JoiningType::LeftJoining && left != JoiningType::DualJoining) return false;
    std::size_t after = i + 1;
    while (after < label.size() && unicode::joining_type(label[after]) == JoiningType::Transparent) ++after;
    if (after == label.size()) return false;
    const JoiningType right = unicode::joining_type(label[after]);
    if (right != JoiningType::RightJoining && right != JoiningType::DualJoining) return false;
  }
  return true;
}

constexpr std::uint32_t bit(BidiClass c) { return std::uint32_t{1} << static_cast<unsigned>(c); }

// https://www.rfc-editor.org/rfc/rfc5893#section-2 The Bidi Rule, for one non-empty label.
bool satisfies_bidi_rule(std::u32string_view label) {
  using enum BidiClass;
  // 1. The first character must be a character with Bidi property L, R, or AL.
  const BidiClass first = unicode::bidi_class(label.front());
  const bool rtl = first == R || first == AL;
  if (!rtl && first != L) return false;
  // 2. In an RTL label, only characters with the Bidi properties R, AL, AN, EN, ES, CS, ET, ON, BN, or NSM
  //    are allowed. 5. In an LTR label, only L, EN, ES, CS, ET, ON, BN, or NSM.
  const std::uint32_t allowed =
      rtl ? bit(R) | bit(AL) | bit(AN) | bit(EN) | bit(ES) | bit(CS) | bit(ET) | bit(ON) | bit(BN) | bit(NSM)
          : bit(L) | bit(EN) | bit(ES) | bit(CS) | bit(ET) | bit(ON) | bit(BN) | bit(NSM);
  std::uint32_t seen = 0;
  for (char32_t c : label) seen |= bit(unicode::bidi_class(c));
  if ((seen & ~allowed) != 0) return false;
  // 3. In an RTL label, the end of the label must be a character with Bidi property R, AL, EN, or AN,
  //    followed by zero or more characters with Bidi property NSM. 6. In an LTR label, L or EN.
  std::size_t end = label.size();
  while (end > 0 && unicode::bidi_class(label[end - 1]) == NSM) --end;
  if (end == 0) return false;
  const std::uint32_t last = bit(unicode::bidi_class(label[end - 1]));
  if ((last & (rtl ? bit(R) | bit(AL) | bit(EN) | bit(AN) : bit(L) | bit(EN))) == 0) return false;
  // 4. In an RTL label, if an EN is present, no AN may be present, and vice versa.
  return !rtl || (seen & (bit(EN) | bit(AN))) != (bit(EN) | bit(AN));
}

// https://www.unicode.org/reports/tr46/#Validity_Criteria, for Nontransitional Processing with
// CheckHyphens false and CheckJoiners true. `check_nfc` is false for labels known to be in NFC.
bool is_valid_label(std::u32string_view label, bool check_nfc) {
  if (label.empty()) return true;
  // 1. The label must be in Unicode Normalization Form NFC.
  if (check_nfc && !unicode::is_nfc(label)) return false;
  // 4. If not CheckHyphens, the label must not begin with "xn--".
  if (starts_with_xn(label)) return false;
  // 6. The label must not begin with a combining mark, that is: General_Category=Mark.
  if (unicode::is_mark(label.front())) return false;
  // 5. The label must not contain a U+002E ( . ) FULL STOP. 7. Each code point must have the status
  //    valid or deviation.
  for (char32_t c : label) {
    if (c == '.') return false;
    const IdnaStatus status = unicode::idna_status(c);
    if (status != IdnaStatus::Valid && status != IdnaStatus::Deviation) return false;
  }
  // 8. If CheckJoiners, the label must satisify the ContextJ rules.
  return satisfies_context_j(label);
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  // https://www.unicode.org/reports/tr46/#Processing
  // 1. Map. For each code point in the domain_name string, look up the status value in the IDNA Mapping
  //    Table: disallowed is an error; ignored code points are removed; mapped ones are replaced by their
  //    mapping; valid and deviation ones (Nontransitional Processing) are kept.
  std::u32string text;
  text.reserve(domain.size());
  std::size_t i = 0;
  while (i < domain.size()) {
    // `domain` is valid UTF-8: ASCII bytes directly, anything else decoded.
    char32_t c = static_cast<unsigned char>(domain[i]);
    std::size_t n = 1;
    if (c >= 0x80) {
      n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      c &= n == 4 ? 0x07u : n == 3 ? 0x0Fu : 0x1Fu;
      for (std::size_t k = 1; k < n && i + k < domain.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(domain[i + k]) & 0x3Fu);
      }
    }
    i += n;
    switch (unicode::idna_status(c)) {
      case IdnaStatus::Valid:
      case IdnaStatus::Deviation: text.push_back(c); break;
      case IdnaStatus::Mapped: text.append(unicode::idna_mapping(c)); break;
      case IdnaStatus::Ignored: break;
      case IdnaStatus::Disallowed: return std::nullopt;
    }
  }
  // 2. Normalize the domain_name string to Unicode Normalization Form C.
  unicode::to_nfc(text);
  // 3. Break the string into labels at U+002E ( . ) FULL STOP. 4. Convert/Validate the labels. The
  // labels are converted to ASCII (ToASCII) on the way; the Bidi check needs the whole domain, so each
  // label's verdict is kept until the end.
  std::string out;
  out.reserve(domain.size() + 8);
  std::u32string decoded;
  std::string encoded;
  bool bidi_domain = false;
  bool breaks_bidi_rule = false;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t dot = std::min(text.find(U'.', start), text.size());
    std::u32string_view label(text.data() + start, dot - start);
    if (start > 0) out.push_back('.');
    start = dot + 1;
    const bool punycode = starts_with_xn(label);
    if (punycode) {
      // If the label contains any non-ASCII code point, record that there was an error.
      if (!is_ascii(label)) return std::nullopt;
      // Attempt to convert the rest of the label to Unicode according to Punycode; failure is an error.
      encoded.clear();
      for (char32_t c : label.substr(4)) encoded.push_back(static_cast<char>(c));
      if (!punycode_decode(encoded, decoded)) return std::nullopt;
      // If the label is empty, or if the label contains only ASCII code points, record that there was
      // an error.
      if (decoded.empty() || is_ascii(decoded)) return std::nullopt;
      label = decoded;
    }
    // Verify that the label meets the validity criteria (Nontransitional Processing). A label that did
    // not come from Punycode is part of a text in NFC, and so in NFC itself.
    if (!is_valid_label(label, punycode)) return std::nullopt;
    if (!label.empty()) {
      // A Bidi domain name contains at least one character of Bidi_Class R, AL or AN.
      for (char32_t c : label) {
        const BidiClass b = unicode::bidi_class(c);
        bidi_domain = bidi_domain || b == BidiClass::R || b == BidiClass::AL || b == BidiClass::AN;
      }
      breaks_bidi_rule = breaks_bidi_rule || !satisfies_bidi_rule(label);
    }
    // ToASCII: a label with non-ASCII characters becomes "xn--" and its Punycode.
    if (is_ascii(label)) {
      for (char32_t c : label) out.push_back(static_cast<char>(c));
    } else {
      out += "xn--";
      if (!punycode_encode(label, out)) return std::nullopt;
    }
  }
  // 9. If CheckBidi, and if the domain name is a Bidi domain name, then the label must satisfy all six
  //    of the numbered conditions in RFC 5893, Section 2.
  if (bidi_domain && breaks_bidi_rule) return std::nullopt;
  return out;
}

}  // namespace tessaly::utils::url
