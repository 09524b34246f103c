// ElementJsonFileReference: one named entry of an element JSON file, with positions and reference forms.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/element_json_file/element_json_file.h"
#include "references/element_json_file_reference/packed_entries.h"
#include "utils/result/result.h"

namespace tessaly::references::element_json_file_reference {

/// What one find_all call found, shared by every reference it made: the token texts of all its entries,
/// copied out of the file's content back to back. A caller that must keep something alive for as long
/// as any of the references lives (the file's JavaScript instance) gives find_all a derived snapshot
/// holding it. Never changed after find_all; freed with the last reference. Counted without atomics:
/// references live and die on one thread.
struct EntrySnapshot {
  EntrySnapshot() = default;
  EntrySnapshot(const EntrySnapshot&) = delete;
  EntrySnapshot& operator=(const EntrySnapshot&) = delete;
  virtual ~EntrySnapshot() = default;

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
  /// A token text inside the snapshot's texts.
  struct Token {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  /// Holds the texts (and whatever the snapshot given to find_all keeps).
  SnapshotHold snapshot;
  Token full_element_type;  ///< the element group's key token as written, quotes included
  Token name_full_text;     ///< the name's string token as written
  Token value_full_text;    ///< the value's string token as written
  std::uint32_t name_start = 0;
  std::uint32_t name_end = 0;
  std::uint32_t value_start = 0;
  std::uint32_t value_end = 0;

  /// The named entries of the file's current content, in document order, all sharing `snapshot` (which
  /// must be empty) for their texts; fails only when no parser can be made.
  static utils::result::Result<std::vector<ElementJsonFileReference>> find_all(
      const files::element_json_file::ElementJsonFile& file,
      std::unique_ptr<EntrySnapshot> snapshot = std::make_unique<EntrySnapshot>());

  /// The snapshot given to find_all.
  const EntrySnapshot& get_snapshot() const { return *snapshot; }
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
  /// A reference form in four pieces, views into the snapshot, joined by whoever shows it.
  using Form = std::array<std::string_view, 4>;
  /// app.<element type>.<name>
  Form ets_format() const { return {"app.", get_element_type(), ".", get_name_text()}; }
  /// $<element type>:<name>
  Form json_format() const { return {"$", get_element_type(), ":", get_name_text()}; }

 private:
  std::string_view text(Token token) const {
    return std::string_view(snapshot->texts).substr(token.offset, token.size);
  }
};

/// The named entries of the file's current content, in document order, packed in one result (what the
/// JavaScript class ElementJsonFileReference is made over); fails only when no parser can be made.
utils::result::Result<PackedEntries> find_all_packed(const files::element_json_file::ElementJsonFile& file);
/// The same for `content`, a text the file had (taken when an asynchronous call was made), searched with
/// the file's parser; safe on any thread while the file lives.
utils::result::Result<PackedEntries> find_all_packed(const files::element_json_file::ElementJsonFile& file,
                                                     std::string_view content);
/// The same for `text`, the content of an element file held apart from any file (an editor's unsaved
/// text): exactly what find_all_packed gives for a file of that content. A text that such a file could
/// not be read as (invalid UTF-8, or more than utils::fs::kMaxFileSize bytes) has no entries, as the file
/// reads empty. A text the fast path refuses is parsed with a parser made for the call, so the call is
/// safe on any thread; fails only when that parser cannot be made.
utils::result::Result<PackedEntries> find_all_packed_in_text(std::string_view text);

}  // namespace tessaly::references::element_json_file_reference
