// JsonDescription: a JsonValue written as the flat description that lib/json_value_builder.cjs makes
// the JavaScript value from (json_to_js.cc hands it over in one call). Plain C++: no Node-API here.
//
// The description: one Uint32Array of operations, one Float64Array of the numbers that are not small
// integers, and strings holding every key and text back to back, each of a few kilobytes at most unless
// one text alone is longer. The engine makes the texts as slices of these strings, and a slice keeps its
// whole string alive, so a caller who keeps one text of a large value keeps no more than its own string
// of the description.
//
// The builder keeps the key strings it made in a list of its own, and a description names every key by
// its index there. Operations: ops[0] is how many keys of the list the description relies on (the
// builder drops any after them), ops[1] the number K of keys it adds after those, ops[2..K+1] the length
// of each added key in UTF-16 code units (the added keys are the start of the first string, in that
// order), then one operation per value in pre-order, its kind in the low three bits and a payload above
// them:
//   0 null, 1 false, 2 true, 3 the integer payload, 4 the next number of the Float64Array,
//   5 a string of payload code units (the next ones of the current string; with kStartsText added,
//     the first ones of the next string, which becomes the current one), 6 an array of payload elements,
//   7 an object of payload members, each member the index of its key (kProtoKey for "__proto__")
//   followed by its value.
// tests/data/json_description/cases.json holds this encoding on both sides: the native test packs its
// values, the JavaScript test builds its descriptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/json/json_value.h"

namespace tessaly::binding {

/// The kind of an operation, in its low kKindBits bits.
enum PackedKind : std::uint32_t { kNull, kFalse, kTrue, kSmallInt, kNumber, kString, kArray, kObject };
constexpr std::uint32_t kKindBits = 3;
constexpr std::uint32_t kMaxPayload = (std::uint32_t{1} << (32 - kKindBits)) - 1;
constexpr std::uint32_t kProtoKey = 0xFFFFFFFF;
constexpr std::uint32_t kStartsText = std::uint32_t{1} << 28;
/// A string of the description holds texts of about this many bytes at most; a description needs at
/// most kMaxTexts of them (each is an argument of the function), so values of more text, whose
/// conversion the per-call cost does not decide, are converted directly.
constexpr std::size_t kTextBytes = 4096;
constexpr std::size_t kMaxTexts = 4096;
/// The key strings the function keeps from one conversion to the next: at most this many, each at most
/// this long. A key beyond them is made for the conversion that uses it.
constexpr std::size_t kMaxKeptKeys = 4096;
constexpr std::size_t kMaxKeptKeyBytes = 128;
/// Every text is shorter than this, so that its length leaves kStartsText free.
constexpr std::size_t kMaxTextUnits = kStartsText;
/// Typed arrays and buffers up to this many elements (texts: bytes) are kept for the next conversion;
/// larger ones serve one.
constexpr std::size_t kKeptElements = std::size_t{1} << 16;
constexpr std::size_t kKeptTextBytes = std::size_t{1} << 20;

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

/// Whether every byte of `text` is ASCII.
bool is_ascii(std::string_view text) noexcept;

/// The description of one JsonValue, in buffers kept from one conversion to the next, and the keys the
/// function keeps: the key at index i of its list is kept_keys_'s entry with value i. Keys added after
/// one that is not kept (too long, or the list full) serve only the description that adds them.
class JsonDescription {
 public:
  /// Describes `root`; false when it cannot be described (text that is not valid UTF-8, a count or a
  /// text too large for a payload), which the direct conversion then handles.
  bool pack(const utils::json::JsonValue& root);

  /// The function has made the keys the description added: those it keeps stay known.
  void keys_made() noexcept { kept_ += keeping_count_; }
  /// The function may not hold the keys it was given (its call failed): none is known.
  void forget_keys() noexcept {
    kept_keys_.clear();
    kept_ = 0;
  }

  /// Gives back the buffers a large description grew, so that one large value does not keep its
  /// description's memory for the rest of the environment's life.
  void trim();

  /// The header, then the operations.
  std::size_t op_count() const noexcept { return header_.size() + ops_.size(); }
  void copy_ops(std::uint32_t* out) const noexcept {
    std::memcpy(out, header_.data(), header_.size() * sizeof(std::uint32_t));
    std::memcpy(out + header_.size(), ops_.data(), ops_.size() * sizeof(std::uint32_t));
  }
  const std::vector<double>& numbers() const noexcept { return numbers_; }
  /// The strings of the description: their number, and each as UTF-8 with whether it is ASCII; the
  /// first begins with the added keys.
  std::size_t text_count() const noexcept { return texts_.size(); }
  std::string_view text(std::size_t i, bool* ascii);

 private:
  struct Frame {
    const utils::json::JsonArray* array;
    utils::json::JsonArray::const_iterator element;
    const utils::json::JsonObject* object;
    utils::json::JsonObject::const_iterator member;
  };

  void op(PackedKind kind, std::uint32_t payload = 0) { ops_.push_back(kind | (payload << kKindBits)); }

  /// Keys added to the kept ones by a description that then failed are not made: forget them all.
  bool forget_added() noexcept {
    forget_keys();
    return false;
  }

  /// The length of `text` in UTF-16 code units, counted into the whole, and whether it is ASCII; false
  /// when it is not UTF-8 or the whole grows too long.
  bool measure(std::string_view text, std::uint32_t* units, bool* ascii);

  bool emit(const utils::json::JsonValue& value);

  bool emit_key(const std::string& key);

  /// Keys not kept that a description shares between its members.
  static constexpr std::size_t kMaxMadeKeys = 32;

  std::vector<std::uint32_t> header_;
  std::vector<std::uint32_t> ops_;
  std::vector<double> numbers_;
  /// One string of the description: where its texts end in text_, and whether they are all ASCII.
  struct Text {
    std::size_t end;
    bool ascii;
  };

  std::string key_text_;
  std::string text_;
  std::vector<Text> texts_;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> kept_keys_;
  std::uint32_t kept_ = 0;           // the keys the function holds from earlier conversions
  std::uint32_t keeping_count_ = 0;  // of the keys added, how many are kept
  std::vector<std::pair<std::string_view, std::uint32_t>> made_keys_;
  bool keeping_ = true;
  bool keys_ascii_ = true;
  std::size_t units_ = 0;
};

}  // namespace tessaly::binding
