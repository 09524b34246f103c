#include "utils/url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessaly::utils::url {
namespace {

// https://www.rfc-editor.org/rfc/rfc3492#section-5 Parameter values for Punycode.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 0x80;
constexpr std::uint64_t kMaxInt = 0xFFFFFFFF;

// https://www.rfc-editor.org/rfc/rfc3492#section-6.1 Bias adaptation function.
std::uint32_t adapt(std::uint64_t delta, std::uint64_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

bool is_scalar_value(std::uint64_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// A Fenwick tree over positions 0..n-1 holding 0 or 1 each.
class PositionTree {
 public:
  explicit PositionTree(std::size_t n) : tree_(n + 1, 0) {}
  void add(std::size_t pos, int value) {
    for (std::size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += value;
  }
  /// Sum over positions [0, pos).
  [[nodiscard]] std::size_t prefix(std::size_t pos) const {
    std::int64_t sum = 0;
    for (std::size_t i = pos; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return static_cast<std::size_t>(sum);
  }
  /// The smallest position whose prefix sum up to and including it is k + 1 (the k-th one, 0-based).
  [[nodiscard]] std::size_t find(std::size_t k) const {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    auto remaining = static_cast<std::int64_t>(k) + 1;
    for (; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] < remaining) {
        pos += step;
        remaining -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<std::int64_t> tree_;
};

// Labels up to this many code points take the textbook loops, which are quadratic but allocate less and
// run faster on short labels; longer ones take the O(n log n) forms.
constexpr std::size_t kShortLabel = 64;

void encode_digit_sequence(std::uint64_t q, std::uint32_t bias, std::string& out) {
  // let q = delta; for k = base to infinity in steps of base do begin: let t = ...; if q < t then
  // break; output the code point for digit t + ((q - t) mod (base - t)); let q = (q - t) div (base - t)
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = threshold(k, bias);
    if (q < t) break;
    out.push_back(digit_char(static_cast<std::uint32_t>(t + (q - t) % (kBase - t))));
    q = (q - t) / (kBase - t);
  }
  // output the code point for digit q
  out.push_back(digit_char(static_cast<std::uint32_t>(q)));
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.2 Decoding procedure, calling `insert(index, code
// point)` for each decoded code point in turn; `basic` code points are inserted first.
template <typename Insert>
bool decode_steps(std::string_view input, Insert&& insert) {
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  // Let b be the number of input code points before the last delimiter, or 0 if there is none, then
  // copy the first b code points to the output.
  const std::size_t delimiter = input.rfind('-');
  const std::size_t b = delimiter == std::string_view::npos ? 0 : delimiter;
  std::size_t length = 0;
  for (; length < b; ++length) insert(length, static_cast<unsigned char>(input[length]));
  // let n = initial_n, i = 0, bias = initial_bias
  std::uint64_t n = kInitialN;
  std::uint64_t i = 0;
  std::uint32_t bias = kInitialBias;
  std::size_t in = b > 0 ? b + 1 : 0;
  // while the input is not exhausted do begin
  while (in < input.size()) {
    // let oldi = i, w = 1; for k = base to infinity in steps of base do begin
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      // consume a code point, or fail if there was none to consume
      if (in >= input.size()) return false;
      // let digit = the code point's digit-value, fail if it has none
      const int digit = digit_value(input[in++]);
      if (digit < 0) return false;
      // let i = i + digit * w, fail on overflow
      if (static_cast<std::uint64_t>(digit) > (kMaxInt - i) / w) return false;
      i += static_cast<std::uint64_t>(digit) * w;
      // let t = tmin if k <= bias, tmax if k >= bias + tmax, k - bias otherwise; if digit < t then break
      const std::uint32_t t = threshold(k, bias);
      if (static_cast<std::uint32_t>(digit) < t) break;
      // let w = w * (base - t), fail on overflow
      if (w > kMaxInt / (kBase - t)) return false;
      w *= kBase - t;
    }
    const std::uint64_t count = length + 1;
    // let bias = adapt(i - oldi, length(output) + 1, test oldi is 0?)
    bias = adapt(i - old_i, count, old_i == 0);
    // let n = n + i div (length(output) + 1), fail on overflow
    n += i / count;
    if (n > kMaxInt || !is_scalar_value(n)) return false;
    // let i = i mod (length(output) + 1); insert n into output at position i; increment i
    i %= count;
    insert(static_cast<std::size_t>(i), static_cast<char32_t>(n));
    ++length;
    ++i;
  }
  return true;
}

}  // namespace

// The textbook procedure inserts each decoded code point into the output at an index. For long labels
// the (index, code point) steps are recorded first and placed afterwards, last step first, each at the
// index-th position still free.
bool punycode_decode(std::string_view input, std::u32string& out) {
  out.clear();
  if (input.size() <= kShortLabel) {
    return decode_steps(
        input, [&](std::size_t index, char32_t c) { out.insert(out.begin() + static_cast<std::ptrdiff_t>(index), c); });
  }
  struct Step {
    std::size_t index;
    char32_t code_point;
  };
  std::vector<Step> steps;
  steps.reserve(input.size());
  if (!decode_steps(input, [&](std::size_t index, char32_t c) { steps.push_back({index, c}); })) return false;
  const std::size_t total = steps.size();
  out.assign(total, U'\0');
  PositionTree free_slots(total);
  for (std::size_t pos = 0; pos < total; ++pos) free_slots.add(pos, 1);
  for (std::size_t s = total; s-- > 0;) {
    const std::size_t slot = free_slots.find(steps[s].index);
    out[slot] = steps[s].code_point;
    free_slots.add(slot, -1);
  }
  return true;
}

// https://www.rfc-editor.org/rfc/rfc3492#section-6.3 Encoding procedure. The textbook loop scans the
// whole input once per distinct code point, which long labels only take in (value, position) order,
// the counts of smaller code points between two of them coming from a Fenwick tree.
bool punycode_encode(std::u32string_view input, std::string& out) {
  // copy them to the output in order, followed by a delimiter if b > 0
  std::size_t h = 0;
  for (const char32_t c : input) {
    if (!is_scalar_value(c)) return false;
    if (c < kInitialN) {
      out.push_back(static_cast<char>(c));
      ++h;
    }
  }
  const std::size_t b = h;
  if (b > 0) out.push_back('-');
  std::uint64_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  // output delta as a generalized variable-length integer; let bias = adapt(delta, h + 1, test h equals
  // b?); let delta = 0; increment h
  const auto emit = [&] {
    encode_digit_sequence(delta, bias, out);
    bias = adapt(delta, h + 1, h == b);
    delta = 0;
    ++h;
  };
  if (input.size() <= kShortLabel) {
    // while h < length(input) do begin
    while (h < input.size()) {
      // let m = the minimum {non-basic} code point >= n in the input
      char32_t m = 0x10FFFF;
      for (const char32_t c : input) {
        if (c >= n && c < m) m = c;
      }
      // let delta = delta + (m - n) * (h + 1), fail on overflow; let n = m
      if ((m - n) > (kMaxInt - delta) / (h + 1)) return false;
      delta += (m - n) * (h + 1);
      n = m;
      // for each code point c in the input (in order) do begin: if c < n then increment delta, fail on
      // overflow; if c == n then output delta ...
      for (const char32_t c : input) {
        if (c < n && ++delta > kMaxInt) return false;
        if (c == n) emit();
      }
      // increment delta and n
      if (++delta > kMaxInt) return false;
      ++n;
    }
    return true;
  }
  struct Occurrence {
    char32_t code_point;
    std::size_t position;
  };
  std::vector<Occurrence> occurrences;
  PositionTree smaller(input.size());
  for (std::size_t pos = 0; pos < input.size(); ++pos) {
    if (input[pos] < kInitialN) {
      smaller.add(pos, 1);
    } else {
      occurrences.push_back({input[pos], pos});
    }
  }
  std::ranges::sort(occurrences, [](const Occurrence& x, const Occurrence& y) {
    return x.code_point != y.code_point ? x.code_point < y.code_point : x.position < y.position;
  });
  for (std::size_t first = 0; first < occurrences.size();) {
    const char32_t m = occurrences[first].code_point;
    if ((m - n) > (kMaxInt - delta) / (h + 1)) return false;
    delta += (m - n) * (h + 1);
    n = m;
    // The code points equal to n, left to right; between two of them delta grows by the number of
    // smaller code points.
    std::size_t last = first;
    std::size_t from = 0;
    for (; last < occurrences.size() && occurrences[last].code_point == m; ++last) {
      const std::size_t pos = occurrences[last].position;
      delta += smaller.prefix(pos) - smaller.prefix(from);
      if (delta > kMaxInt) return false;
      emit();
      from = pos + 1;
    }
    delta += smaller.prefix(input.size()) - smaller.prefix(from);
    for (std::size_t k = first; k < last; ++k) smaller.add(occurrences[k].position, 1);
    if (++delta > kMaxInt) return false;
    ++n;
    first = last;
  }
  return true;
}

}  // namespace tessaly::utils::url
