// ElementJsonFileReference: one named entry of an element JSON file, with positions and reference forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "files/element_json_file/element_json_file.h"

namespace tessaly::references::element_json_file_reference {

/// What one findAll call found, shared by every reference it made: the token texts of all its entries,
/// copied out of the file's content back to back, and the one ParentRef to the file that they all keep.
/// Never changed after findAll; freed with the last reference. Counted without atomics: references
/// live and die on the thread of their environment.
struct EntrySnapshot {
  binding::ParentRef<files::element_json_file::ElementJsonFile> element_json_file;
  std::string texts;
  std::uint32_t holders = 0;
};

/// A counted hold on an EntrySnapshot.
class SnapshotHold {
 public:
  SnapshotHold() = default;
  explicit SnapshotHold(EntrySnapshot* snapshot) noexcept : snapshot_(snapshot) { ++snapshot_->holders; }
  SnapshotHold(const SnapshotHold& other) noexcept : snapshot_(other.snapshot_) {
    if (snapshot_ != nullptr) ++snapshot_->holders;
  }
  SnapshotHold(SnapshotHold&& other) noexcept : snapshot_(std::exchange(other.snapshot_, nullptr)) {}
  SnapshotHold& operator=(SnapshotHold other) noexcept {
    std::swap(snapshot_, other.snapshot_);
    return *this;
  }
  ~SnapshotHold() {
    if (snapshot_ != nullptr && --snapshot_->holders == 0) delete snapshot_;
  }
  const EntrySnapshot& operator*() const noexcept { return *snapshot_; }
  const EntrySnapshot* operator->() const noexcept { return snapshot_; }

 private:
  EntrySnapshot* snapshot_ = nullptr;
};

struct ElementJsonFileReference {
  static constexpr std::string_view kJsName = "ElementJsonFileReference";
  static constexpr std::string_view kTypeName =
      "tessaly::references::element_json_file_reference::ElementJsonFileReference";

  /// A token text inside the snapshot's texts.
  struct Token {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  /// Holds the texts and, through them, the ParentRef to the file (elementJsonFile).
  SnapshotHold snapshot;
  Token full_element_type;  ///< the element group's key token as written, quotes included
  Token name_full_text;     ///< the name's string token as written
  Token value_full_text;    ///< the value's string token as written
  std::uint32_t name_start = 0;
  std::uint32_t name_end = 0;
  std::uint32_t value_start = 0;
  std::uint32_t value_end = 0;

  /// The named entries of the file's current content, in document order.
  static binding::Result<std::vector<ElementJsonFileReference>> find_all(
      binding::ParentRef<files::element_json_file::ElementJsonFile> file);

  const binding::ParentRef<files::element_json_file::ElementJsonFile>& get_element_json_file() const {
    return snapshot->element_json_file;
  }
  std::string_view get_element_type() const;
  std::string_view get_full_element_type() const { return text(full_element_type); }
  std::uint32_t get_name_end() const { return name_end; }
  std::string_view get_name_full_text() const { return text(name_full_text); }
  std::uint32_t get_name_start() const { return name_start; }
  std::string_view get_name_text() const;
  std::uint32_t get_value_end() const { return value_end; }
  std::string_view get_value_full_text() const { return text(value_full_text); }
  std::uint32_t get_value_start() const { return value_start; }
  std::string_view get_value_text() const;
  /// app.<element type>.<name>
  std::string to_ets_format() const;
  /// $<element type>:<name>
  std::string to_json_format() const;

 private:
  std::string_view text(Token token) const {
    return std::string_view(snapshot->texts).substr(token.offset, token.size);
  }
};

}  // namespace tessaly::references::element_json_file_reference
