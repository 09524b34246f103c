/*
 * Flattens a JsonValue into number and text buffers by walking it in pre-order with an explicit
 * stack, so deep nesting does not consume the call stack. Each value becomes an operation and each
 * member name an index, while lengths are measured in UTF-16 units on the way. The buffers are
 * reused, so a new pack invalidates what the previous one gave out. After a successful pack, the
 * first string is to be read once, since reading it joins the texts to the keys.
 */
#include "binding/json_description.h"

#include "utils/text/utf8.h"

namespace tessaly::binding {

bool is_ascii(std::string_view text) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // Copying the word avoids an unaligned read; the mask then tests the top bit of all eight
    // bytes at once.
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

namespace {

/// UTF-16 code units of valid UTF-8 text: one per sequence, two for a four-byte one.
std::size_t utf16_units(std::string_view text) noexcept {
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Continuation bytes count nothing: C3 A9 gives 1, and F0 9F 98 80 gives 1 + 1 = 2, a
    // surrogate pair.
    units += static_cast<std::size_t>((b & 0xC0) != 0x80) + static_cast<std::size_t>(b >= 0xF0);
  }
  return units;
}

}  // namespace

bool JsonDescription::pack(const utils::json::JsonValue& root) {
  using namespace utils::json;
  ops_.clear();
  numbers_.clear();
  key_text_.clear();
  text_.clear();
  // One empty string exists from the start, so the added keys have a place even when the value
  // holds no text.
  texts_.assign(1, {0, true});
  stack_.clear();
  // The second slot, the number of added keys, is filled in once the walk is over.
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
      // The first element is visited next, so the frame starts at the second. Frames point into
      // the value, which must not change during the walk.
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
    // Climbs out of finished containers: in [[1],2], after 1 the inner frame is popped and the
    // outer one yields 2.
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

void JsonDescription::trim() {
  // Clearing keeps a vector's capacity; swapping with a fresh one releases it.
  if (ops_.capacity() > kKeptElements) std::vector<std::uint32_t>().swap(ops_);
  if (header_.capacity() > kKeptElements) std::vector<std::uint32_t>().swap(header_);
  if (numbers_.capacity() > kKeptElements) std::vector<double>().swap(numbers_);
  if (text_.capacity() > kKeptTextBytes) std::string().swap(text_);
  if (key_text_.capacity() > kKeptTextBytes) std::string().swap(key_text_);
  if (stack_.capacity() > kKeptElements) std::vector<Frame>().swap(stack_);
  if (texts_.capacity() > kKeptElements) std::vector<Text>().swap(texts_);
}

std::string_view JsonDescription::text(std::size_t i, bool* ascii) {
  const std::size_t begin = i == 0 ? 0 : texts_[i - 1].end;
  const std::string_view part = std::string_view(text_).substr(begin, texts_[i].end - begin);
  *ascii = texts_[i].ascii;
  if (i != 0) return part;
  *ascii = *ascii && keys_ascii_;
  // Appending changes key_text_, so a second call for string 0 would repeat its texts after the
  // keys.
  key_text_ += part;
  return key_text_;
}

bool JsonDescription::measure(std::string_view text, std::uint32_t* units, bool* ascii) {
  std::size_t n = text.size();
  *ascii = is_ascii(text);
  if (!*ascii) {
    if (!utils::text::is_valid_utf8(text)) return false;
    n = utf16_units(text);
  }
  // The limit applies to keys and texts together, which also keeps each single length within 32
  // bits.
  units_ += n;
  if (units_ >= kMaxTextUnits) return false;
  *units = static_cast<std::uint32_t>(n);
  return true;
}

bool JsonDescription::emit(const utils::json::JsonValue& value) {
  using namespace utils::json;
  const auto& storage = value.storage();
  switch (storage.index()) {
    case 0: op(kNull); return true;
    case 1: op(std::get<bool>(storage) ? kTrue : kFalse); return true;
    case 2: {
      const std::int64_t i = std::get<std::int64_t>(storage);
      // A small integer travels inside its operation: 5 becomes 3 | (5 << 3) = 43. Negative or
      // larger ones go through the number array.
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
      // With 3000 bytes in the current string, a text of 2000 would exceed 4096 and starts a new
      // one. An empty current string accepts a text of any length.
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

bool JsonDescription::emit_key(const std::string& key) {
  if (key == "__proto__") {
    ops_.push_back(kProtoKey);
    return true;
  }
  if (const auto kept = kept_keys_.find(std::string_view(key)); kept != kept_keys_.end()) {
    ops_.push_back(kept->second);
    return true;
  }
  // A linear search is enough for this short list. Its views point at key strings inside the value
  // being described, so they serve this pack only.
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
  // The header's two leading slots are not keys: with 10 kept keys, the first added key gets 10 +
  // 2 - 2 = 10, the next 11.
  const auto index = static_cast<std::uint32_t>(kept_ + header_.size() - 2);
  header_.push_back(units);
  key_text_ += key;
  // The kept keys are the first ones the function holds; once a key is not kept, none added after
  // it in this description is.
  keeping_ = keeping_ && key.size() <= kMaxKeptKeyBytes && kept_keys_.size() < kMaxKeptKeys;
  if (keeping_) {
    kept_keys_.emplace(key, index);
    // With 10 kept keys and index 11 just kept, this is 2, the amount keys_made later adds to the
    // kept total.
    keeping_count_ = index + 1 - kept_;
  } else if (made_keys_.size() < kMaxMadeKeys) {
    made_keys_.emplace_back(key, index);
  }
  ops_.push_back(index);
  return true;
}

}  // namespace tessaly::binding
