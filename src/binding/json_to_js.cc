#include "binding/json_to_js.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "utils/text/utf8.h"

namespace tessaly::binding {

namespace {

/// set_member for the members of a JsonValue object: the same [[Set]] with the same key text, in one
/// Node-API call (napi_set_named_property) unless the key holds a NUL byte, which a C string cannot carry.
Result<void> set_json_member(napi_env env, napi_value object, const std::string& key, napi_value value) {
  if (key.find('\0') != std::string::npos) return set_member(env, object, key, value);
  const napi_status s = napi_set_named_property(env, object, key.c_str(), value);
  if (s != napi_ok) return Error::from(s, "Failed to set property with field `" + key + "`");
  return {};
}

bool is_ascii(std::string_view text) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

/// The JsonValue rule, with the status of every Node-API call checked at once and an Error made only
/// for the call that failed. The tree is walked with an explicit stack, so the depth of a value never
/// decides how much of the C stack the conversion takes.
class JsonConverter {
 public:
  explicit JsonConverter(napi_env env) : env_(env) {}

  bool convert(const utils::json::JsonValue& root, napi_value* result) {
    using namespace utils::json;
    struct Frame {
      const JsonValue* container;
      napi_value object;
      std::size_t index;                  // next element of an array
      JsonObject::const_iterator member;  // current member of an object
    };
    std::vector<Frame> stack;
    const JsonValue* next = &root;
    napi_value value = nullptr;
    for (;;) {
      if (next != nullptr) {
        // A member's value is converted before its key is made and set, containers before their parent.
        if (!make(*next, &value)) return false;
        if (next->is_array() && !next->as_array().empty()) {
          stack.push_back({next, value, 0, {}});
          next = &next->as_array().front();
          continue;
        }
        if (next->is_object() && !next->as_object().empty()) {
          const auto first = next->as_object().begin();
          stack.push_back({next, value, 0, first});
          next = &first->second;
          continue;
        }
        next = nullptr;
      }
      if (stack.empty()) {
        *result = value;
        return true;
      }
      Frame& parent = stack.back();
      if (parent.container->is_array()) {
        const JsonArray& elements = parent.container->as_array();
        const napi_status s = napi_set_element(env_, parent.object, static_cast<std::uint32_t>(parent.index), value);
        if (s != napi_ok) return fail(s, "Failed to set element with index `" + std::to_string(parent.index) + "`");
        if (++parent.index < elements.size()) {
          next = &elements[parent.index];
          continue;
        }
      } else {
        if (!set_member(parent.object, parent.member->first, value)) return false;
        if (++parent.member != parent.container->as_object().end()) {
          next = &parent.member->second;
          continue;
        }
      }
      value = parent.object;
      stack.pop_back();
    }
  }

  Error&& error() && { return std::move(error_); }

 private:
  /// A scalar converted, or an empty array or object made for a container.
  bool make(const utils::json::JsonValue& value, napi_value* out) {
    using namespace utils::json;
    return std::visit(
        [this, out](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          napi_status s = napi_ok;
          if constexpr (std::is_same_v<V, std::nullptr_t>) {
            s = napi_get_null(env_, out);
            return s == napi_ok || fail(s, "Failed to create napi null value");
          } else if constexpr (std::is_same_v<V, bool>) {
            s = napi_get_boolean(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native boolean into a JavaScript value");
          } else if constexpr (std::is_same_v<V, std::int64_t>) {
            s = napi_create_int64(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native signed 64-bit integer into a JavaScript value");
          } else if constexpr (std::is_same_v<V, double>) {
            s = napi_create_double(env_, v, out);
            return s == napi_ok || fail(s, "Failed to convert native double into a JavaScript value");
          } else if constexpr (std::is_same_v<V, std::string>) {
            // ASCII text is the same string read as Latin-1, which the engine copies without decoding.
            s = is_ascii(v) ? napi_create_string_latin1(env_, v.data(), v.size(), out)
                            : napi_create_string_utf8(env_, v.data(), v.size(), out);
            return s == napi_ok || fail(s, "Failed to convert native text into a JavaScript string");
          } else if constexpr (std::is_same_v<V, JsonArray>) {
            s = napi_create_array_with_length(env_, v.size(), out);
            return s == napi_ok || fail(s, "Failed to create napi Array");
          } else {
            static_assert(std::is_same_v<V, JsonObject>, "every kind of JsonValue is converted");
            s = napi_create_object(env_, out);
            return s == napi_ok || fail(s, "Failed to create napi Object");
          }
        },
        value.storage());
  }

  /// [[Set]] of one member. Built for Node-API 10, where the host makes internalised key strings, each
  /// distinct key is made once per conversion and set with napi_set_property; otherwise
  /// napi_set_named_property, which internalises the key itself (keys holding NUL, which no C string
  /// carries, use the key string).
  bool set_member(napi_value object, const std::string& key, napi_value value) {
    if (key == "__proto__") return define_proto_member(object, value);
#if NAPI_VERSION < 10
    auto set = set_json_member(env_, object, key, value);
    if (set) return true;
    error_ = std::move(set).error();
    return false;
#else
    napi_value name = nullptr;
    for (const auto& [text, made] : keys_) {
      if (text == key) {
        name = made;
        break;
      }
    }
    napi_status s = napi_ok;
    if (name == nullptr) {
      s = node_api_create_property_key_utf8(env_, key.data(), key.size(), &name);
      if (s != napi_ok) return fail(s, "Failed to create property key with `" + key + "`");
      if (keys_.size() < kCachedKeys) keys_.emplace_back(key, name);
    }
    s = napi_set_property(env_, object, name, value);
    if (s != napi_ok) return fail(s, "Failed to set property with field `" + key + "`");
    return true;
#endif
  }

  /// A member named "__proto__" becomes an own data property, as JSON.parse makes it: [[Set]] of that
  /// name would replace the object's prototype instead and lose the member.
  bool define_proto_member(napi_value object, napi_value value) {
    napi_property_descriptor descriptor{};
    descriptor.utf8name = "__proto__";
    descriptor.value = value;
    descriptor.attributes = static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
    const napi_status s = napi_define_properties(env_, object, 1, &descriptor);
    return s == napi_ok || fail(s, "Failed to set property with field `__proto__`");
  }

#if NAPI_VERSION >= 10
  static constexpr std::size_t kCachedKeys = 32;
  std::vector<std::pair<std::string_view, napi_value>> keys_;
#endif
  bool fail(napi_status s, std::string message) {
    error_ = Error::from(s, std::move(message));
    return false;
  }

  napi_env env_;
  Error error_;
};

/// The value made by Node-API calls from the tree, one value and one member at a time.
Result<napi_value> convert_directly(napi_env env, const utils::json::JsonValue& value) {
  JsonConverter converter(env);
  napi_value result = nullptr;
  if (!converter.convert(value, &result)) return std::move(converter).error();
  return result;
}

// The packed conversion. The tree is written into a flat description: one Uint32Array of operations,
// one Float64Array of the numbers that are not small integers, and strings holding every key and text
// back to back, each of a few kilobytes at most unless one text alone is longer. The engine makes the
// texts as slices of these strings, and a slice keeps its whole string alive, so a caller who keeps one
// text of a large value keeps no more than its own string of the description. A JavaScript function
// compiled when the module loads makes the values from the description with ordinary assignments, which
// are the same [[Set]] the direct conversion does through Node-API, so setters inherited from
// Object.prototype or Array.prototype run as they would there, in the same order.
// That costs one Node-API call per conversion instead of two or three per value.
//
// The function keeps the key strings it made in a list of its own, and a description names every key by
// its index there. Operations: ops[0] is how many keys of the list the description relies on (the
// function drops any after them), ops[1] the number K of keys it adds after those, ops[2..K+1] the
// length of each added key in UTF-16 code units (the added keys are the start of the first string, in
// that order), then one operation per value in pre-order, its kind in the low three bits and a payload
// above them:
//   0 null, 1 false, 2 true, 3 the integer payload, 4 the next number of the Float64Array,
//   5 a string of payload code units (the next ones of the current string; with kStartsText added,
//     the first ones of the next string, which becomes the current one), 6 an array of payload elements,
//   7 an object of payload members, each member the index of its key (kProtoKey for "__proto__")
//   followed by its value.
// A value is complete before it is set on its container, and "__proto__" becomes an own data property,
// as in the direct conversion.
//
// The function is a sloppy-mode function, so that an assignment an inherited read-only property or a
// getter without setter refuses is skipped without an error, as napi_set_property skips it. A
// "__proto__" member that cannot be defined (a setter run earlier made the object non-extensible) ends
// the conversion with undefined, which becomes the error napi_define_properties gives. It takes
// String.prototype.slice, Reflect.defineProperty, Array and Object.setPrototypeOf once, when it is made;
// the descriptor it defines with and its list of keys have no prototype, so nothing inherited can add
// to them or run while they are filled.
constexpr char kBuilderSource[] = R"js((function () {
  const slice = Function.prototype.call.bind(String.prototype.slice);
  const define = Reflect.defineProperty;
  const NewArray = Array;
  const keys = [];
  Object.setPrototypeOf(keys, null);
  let keyCount = 0;
  return function buildJsonValue(ops, numbers, ...texts) {
    let text = texts[0];
    let c = 0;
    const first = ops[0];
    const added = ops[1];
    if (first !== keyCount) keys.length = first;
    let p = 2;
    let t = 0;
    for (let k = first, end = first + added; k < end; k++) {
      const next = t + ops[p++];
      keys[k] = slice(text, t, next);
      t = next;
    }
    keyCount = first + added;
    let q = 0;
    let frame = null;
    let value;
    for (;;) {
      const op = ops[p++];
      const n = op >>> 3;
      switch (op & 7) {
        case 0: value = null; break;
        case 1: value = false; break;
        case 2: value = true; break;
        case 3: value = n; break;
        case 4: value = numbers[q++]; break;
        case 5:
          if (n < 0x10000000) {
            value = slice(text, t, t + n);
            t += n;
          } else {
            text = texts[++c];
            t = n - 0x10000000;
            value = slice(text, 0, t);
          }
          break;
        case 6:
          value = new NewArray(n);
          if (n !== 0) {
            frame = { up: frame, container: value, left: n, index: 0, key: -1 };
            continue;
          }
          break;
        default:
          value = {};
          if (n !== 0) {
            frame = { up: frame, container: value, left: n, index: 0, key: ops[p++] };
            continue;
          }
      }
      for (;;) {
        if (frame === null) return value;
        const key = frame.key;
        if (key < 0) {
          frame.container[frame.index++] = value;
        } else if (key === 0xFFFFFFFF) {
          const own = { __proto__: null, value: value, writable: true, enumerable: true, configurable: true };
          if (!define(frame.container, '__proto__', own)) return undefined;
        } else {
          frame.container[keys[key]] = value;
        }
        if (--frame.left !== 0) {
          if (key >= 0) frame.key = ops[p++];
          break;
        }
        value = frame.container;
        frame = frame.up;
      }
    }
  };
})())js";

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

/// UTF-16 code units of valid UTF-8 text: one per sequence, two for a four-byte one.
std::size_t utf16_units(std::string_view text) noexcept {
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    units += static_cast<std::size_t>((b & 0xC0) != 0x80) + static_cast<std::size_t>(b >= 0xF0);
  }
  return units;
}

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

/// The description of one JsonValue, in buffers kept from one conversion to the next, and the keys the
/// function keeps: the key at index i of its list is kept_keys_'s entry with value i. Keys added after
/// one that is not kept (too long, or the list full) serve only the description that adds them.
class Packer {
 public:
  /// Describes `root`; false when it cannot be described (text that is not valid UTF-8, a count or a
  /// text too large for a payload), which the direct conversion then handles.
  bool pack(const utils::json::JsonValue& root) {
    using namespace utils::json;
    ops_.clear();
    numbers_.clear();
    key_text_.clear();
    text_.clear();
    texts_.assign(1, {0, true});
    stack_.clear();
    header_.assign({kept_, 0});
    made_keys_.clear();
    keeping_count_ = 0;
    keys_ascii_ = true;
    units_ = 0;
    keeping_ = true;
    const JsonValue* next = &root;
    for (;;) {
      if (!emit(*next)) return forget_added();
      if (next->is_array() && !next->as_array().empty()) {
        const JsonArray& elements = next->as_array();
        stack_.push_back({&elements, std::next(elements.begin()), nullptr, {}});
        next = &elements.front();
        continue;
      }
      if (next->is_object() && !next->as_object().empty()) {
        const JsonObject& members = next->as_object();
        if (!emit_key(members.begin()->first)) return forget_added();
        stack_.push_back({nullptr, {}, &members, std::next(members.begin())});
        next = &members.begin()->second;
        continue;
      }
      next = nullptr;
      while (next == nullptr && !stack_.empty()) {
        Frame& top = stack_.back();
        if (top.array != nullptr && top.element != top.array->end()) {
          next = &*top.element++;
        } else if (top.object != nullptr && top.member != top.object->end()) {
          if (!emit_key(top.member->first)) return forget_added();
          next = &(top.member++)->second;
        } else {
          stack_.pop_back();
        }
      }
      if (next == nullptr) break;
    }
    header_[1] = static_cast<std::uint32_t>(header_.size() - 2);
    return true;
  }

  /// The function has made the keys the description added: those it keeps stay known.
  void keys_made() noexcept { kept_ += keeping_count_; }
  /// The function may not hold the keys it was given (its call failed): none is known.
  void forget_keys() noexcept {
    kept_keys_.clear();
    kept_ = 0;
  }

  /// Gives back the buffers a large description grew, so that one large value does not keep its
  /// description's memory for the rest of the environment's life.
  void trim() {
    if (ops_.capacity() > kKeptElements) std::vector<std::uint32_t>().swap(ops_);
    if (header_.capacity() > kKeptElements) std::vector<std::uint32_t>().swap(header_);
    if (numbers_.capacity() > kKeptElements) std::vector<double>().swap(numbers_);
    if (text_.capacity() > kKeptTextBytes) std::string().swap(text_);
    if (key_text_.capacity() > kKeptTextBytes) std::string().swap(key_text_);
    if (stack_.capacity() > kKeptElements) std::vector<Frame>().swap(stack_);
    if (texts_.capacity() > kKeptElements) std::vector<Text>().swap(texts_);
  }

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
  std::string_view text(std::size_t i, bool* ascii) {
    const std::size_t begin = i == 0 ? 0 : texts_[i - 1].end;
    const std::string_view part = std::string_view(text_).substr(begin, texts_[i].end - begin);
    *ascii = texts_[i].ascii;
    if (i != 0) return part;
    *ascii = *ascii && keys_ascii_;
    key_text_ += part;
    return key_text_;
  }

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
  bool measure(std::string_view text, std::uint32_t* units, bool* ascii) {
    std::size_t n = text.size();
    *ascii = is_ascii(text);
    if (!*ascii) {
      if (!utils::text::is_valid_utf8(text)) return false;
      n = utf16_units(text);
    }
    units_ += n;
    if (units_ >= kMaxTextUnits) return false;
    *units = static_cast<std::uint32_t>(n);
    return true;
  }

  bool emit(const utils::json::JsonValue& value) {
    using namespace utils::json;
    const auto& storage = value.storage();
    switch (storage.index()) {
      case 0: op(kNull); return true;
      case 1: op(std::get<bool>(storage) ? kTrue : kFalse); return true;
      case 2: {
        const std::int64_t i = std::get<std::int64_t>(storage);
        if (i >= 0 && i <= kMaxPayload) {
          op(kSmallInt, static_cast<std::uint32_t>(i));
        } else {
          // The nearest double, as napi_create_int64 makes it.
          numbers_.push_back(static_cast<double>(i));
          op(kNumber);
        }
        return true;
      }
      case 3:
        numbers_.push_back(std::get<double>(storage));
        op(kNumber);
        return true;
      case 4: {
        const std::string& text = std::get<std::string>(storage);
        std::uint32_t units = 0;
        bool ascii = true;
        if (!measure(text, &units, &ascii)) return false;
        const std::size_t begin = texts_.size() == 1 ? 0 : texts_[texts_.size() - 2].end;
        if (text_.size() > begin && text_.size() - begin + text.size() > kTextBytes) {
          if (texts_.size() == kMaxTexts) return false;
          texts_.push_back({text_.size(), true});
          units += kStartsText;
        }
        text_ += text;
        texts_.back().end = text_.size();
        texts_.back().ascii = texts_.back().ascii && ascii;
        op(kString, units);
        return true;
      }
      case 5: {
        const std::size_t size = std::get<JsonArray>(storage).size();
        if (size > kMaxPayload) return false;
        op(kArray, static_cast<std::uint32_t>(size));
        return true;
      }
      default: {
        const std::size_t size = std::get<JsonObject>(storage).size();
        if (size > kMaxPayload) return false;
        op(kObject, static_cast<std::uint32_t>(size));
        return true;
      }
    }
  }

  bool emit_key(const std::string& key) {
    if (key == "__proto__") {
      ops_.push_back(kProtoKey);
      return true;
    }
    if (const auto kept = kept_keys_.find(std::string_view(key)); kept != kept_keys_.end()) {
      ops_.push_back(kept->second);
      return true;
    }
    for (const auto& [text, index] : made_keys_) {
      if (text == key) {
        ops_.push_back(index);
        return true;
      }
    }
    std::uint32_t units = 0;
    bool ascii = true;
    if (!measure(key, &units, &ascii)) return false;
    keys_ascii_ = keys_ascii_ && ascii;
    const auto index = static_cast<std::uint32_t>(kept_ + header_.size() - 2);
    header_.push_back(units);
    key_text_ += key;
    // The kept keys are the first ones the function holds; once a key is not kept, none added after
    // it in this description is.
    keeping_ = keeping_ && key.size() <= kMaxKeptKeyBytes && kept_keys_.size() < kMaxKeptKeys;
    if (keeping_) {
      kept_keys_.emplace(key, index);
      keeping_count_ = index + 1 - kept_;
    } else if (made_keys_.size() < kMaxMadeKeys) {
      made_keys_.emplace_back(key, index);
    }
    ops_.push_back(index);
    return true;
  }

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

/// A typed array kept for the next conversion, with the address of its elements.
struct KeptArray {
  napi_ref array = nullptr;
  void* data = nullptr;
  std::size_t capacity = 0;
};

/// What the packed conversion keeps for one environment (one load of the module in it): the instance data
/// of the environment, deleted when the environment ends.
struct PackedState {
  napi_ref builder = nullptr;  // the function of kBuilderSource
  KeptArray ops;               // Uint32Array
  KeptArray numbers;           // Float64Array
  Packer packer;
  std::vector<napi_value> arguments;  // of the one call of the function
  bool building = false;              // the builder runs: a conversion asked for by JavaScript it calls goes directly
};

PackedState* packed_state(napi_env env) noexcept {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  return static_cast<PackedState*>(data);
}

void delete_reference(napi_env env, napi_ref& reference) noexcept {
  if (reference != nullptr) napi_delete_reference(env, reference);
  reference = nullptr;
}

/// Environment cleanup hook (`arg` is the environment): deletes the references, which nothing else
/// would free, while the environment is still whole; the state itself goes with the instance data.
void release_packed_state(void* arg) {
  const auto env = static_cast<napi_env>(arg);
  PackedState* state = packed_state(env);
  if (state == nullptr) return;
  delete_reference(env, state->builder);
  delete_reference(env, state->ops.array);
  delete_reference(env, state->numbers.array);
  state->ops = {};
  state->numbers = {};
}

void delete_packed_state(napi_env, void* data, void*) { delete static_cast<PackedState*>(data); }

/// A typed array of `type` with room for `count` elements: the kept one when it is large enough, else a
/// new one, kept when it is not too large.
Result<napi_value> typed_array(napi_env env, KeptArray& kept, napi_typedarray_type type, std::size_t element_size,
                               std::size_t count, void** data) {
  napi_value array = nullptr;
  napi_status s = napi_ok;
  if (kept.array != nullptr && count <= kept.capacity) {
    s = napi_get_reference_value(env, kept.array, &array);
    if (s != napi_ok) return Error::from(s, "Failed to get reference value");
    *data = kept.data;
    return array;
  }
  const std::size_t capacity = std::max({count, kept.capacity * 2, std::size_t{256}});
  napi_value buffer = nullptr;
  s = napi_create_arraybuffer(env, capacity * element_size, data, &buffer);
  if (s != napi_ok) return Error::from(s, "Failed to create napi ArrayBuffer");
  s = napi_create_typedarray(env, type, capacity, buffer, 0, &array);
  if (s != napi_ok) return Error::from(s, "Failed to create napi TypedArray");
  if (capacity <= kKeptElements) {
    napi_ref reference = nullptr;
    if (napi_create_reference(env, array, 1, &reference) == napi_ok) {
      delete_reference(env, kept.array);
      kept = {reference, *data, capacity};
    }
  }
  return array;
}

/// The packed conversion of a value the packer has described.
Result<napi_value> build_packed(napi_env env, PackedState& state, napi_value builder) {
  Packer& packer = state.packer;
  void* ops_data = nullptr;
  TRY(napi_value ops,
      typed_array(env, state.ops, napi_uint32_array, sizeof(std::uint32_t), packer.op_count(), &ops_data));
  packer.copy_ops(static_cast<std::uint32_t*>(ops_data));
  void* numbers_data = nullptr;
  TRY(napi_value numbers,
      typed_array(env, state.numbers, napi_float64_array, sizeof(double), packer.numbers().size(), &numbers_data));
  if (!packer.numbers().empty()) {
    std::memcpy(numbers_data, packer.numbers().data(), packer.numbers().size() * sizeof(double));
  }
  std::vector<napi_value>& args = state.arguments;
  args.assign({ops, numbers});
  napi_status s = napi_ok;
  for (std::size_t i = 0; i < packer.text_count(); ++i) {
    bool ascii = true;
    const std::string_view text = packer.text(i, &ascii);
    napi_value string = nullptr;
    s = ascii ? napi_create_string_latin1(env, text.data(), text.size(), &string)
              : napi_create_string_utf8(env, text.data(), text.size(), &string);
    if (s != napi_ok) return Error::from(s, "Failed to convert native text into a JavaScript string");
    args.push_back(string);
  }
  napi_value receiver = nullptr;
  s = napi_get_undefined(env, &receiver);
  if (s != napi_ok) return Error::from(s, "Get undefined value failed");
  napi_value result = nullptr;
  s = napi_call_function(env, receiver, builder, args.size(), args.data(), &result);
  if (s != napi_ok) return Error::from(s, "Failed to make the JavaScript value of a JSON value");
  napi_valuetype type = napi_undefined;
  s = napi_typeof(env, result, &type);
  if (s != napi_ok) return Error::from(s, "Failed to make the JavaScript value of a JSON value");
  if (type == napi_undefined) return Error::from(napi_invalid_arg, "Failed to set property with field `__proto__`");
  return result;
}

}  // namespace

void prepare_json_builder(napi_env env) {
  if (packed_state(env) != nullptr) return;
  napi_value source = nullptr;
  napi_value builder = nullptr;
  napi_ref reference = nullptr;
  if (napi_create_string_utf8(env, kBuilderSource, sizeof kBuilderSource - 1, &source) == napi_ok &&
      napi_run_script(env, source, &builder) == napi_ok &&
      napi_create_reference(env, builder, 1, &reference) == napi_ok) {
    auto state = std::make_unique<PackedState>();
    state->builder = reference;
    if (napi_set_instance_data(env, state.get(), &delete_packed_state, nullptr) != napi_ok) {
      napi_delete_reference(env, reference);
      return;
    }
    state.release();
    if (napi_add_env_cleanup_hook(env, &release_packed_state, env) != napi_ok) release_packed_state(env);
    return;
  }
  // Without the function every value is converted directly; an exception the script left is not the
  // caller's.
  clear_pending_exception(env);
}

Result<napi_value> json_result(napi_env env, const utils::json::JsonValue& value) {
  PackedState* packed = packed_state(env);
  if (packed == nullptr || packed->builder == nullptr || packed->building) return convert_directly(env, value);
  PackedState& state = *packed;
  if (!state.packer.pack(value)) {
    state.packer.trim();
    return convert_directly(env, value);
  }
  napi_value builder = nullptr;
  const napi_status s = napi_get_reference_value(env, state.builder, &builder);
  if (s != napi_ok) return Error::from(s, "Failed to get reference value");
  state.building = true;
  auto result = build_packed(env, state, builder);
  state.building = false;
  if (result) state.packer.keys_made();
  else state.packer.forget_keys();
  state.packer.trim();
  return result;
}

}  // namespace tessaly::binding
