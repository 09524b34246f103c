// ElementJsonFileReference: one named entry of an element JSON file, with positions and reference forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/error.h"
#include "binding/parent_ref.h"
#include "files/element_json_file/element_json_file.h"

namespace tessaly::references::element_json_file_reference {

struct ElementJsonFileReference {
  static constexpr std::string_view kJsName = "ElementJsonFileReference";
  static constexpr std::string_view kTypeName =
      "tessaly::references::element_json_file_reference::ElementJsonFileReference";

  std::string full_element_type;
  std::string name_full_text;
  std::string value_full_text;
  binding::ParentRef<files::element_json_file::ElementJsonFile> element_json_file;
  std::uint32_t name_start = 0;
  std::uint32_t name_end = 0;
  std::uint32_t value_start = 0;
  std::uint32_t value_end = 0;

  /// The named entries of the file's current content, in document order.
  static binding::Result<std::vector<ElementJsonFileReference>> find_all(
      binding::ParentRef<files::element_json_file::ElementJsonFile> file);

  const binding::ParentRef<files::element_json_file::ElementJsonFile>& get_element_json_file() const {
    return element_json_file;
  }
  std::string_view get_element_type() const;
  const std::string& get_full_element_type() const { return full_element_type; }
  std::uint32_t get_name_end() const { return name_end; }
  const std::string& get_name_full_text() const { return name_full_text; }
  std::uint32_t get_name_start() const { return name_start; }
  std::string_view get_name_text() const;
  std::uint32_t get_value_end() const { return value_end; }
  const std::string& get_value_full_text() const { return value_full_text; }
  std::uint32_t get_value_start() const { return value_start; }
  std::string_view get_value_text() const;
  /// app.<element type>.<name>
  std::string to_ets_format() const;
  /// $<element type>:<name>
  std::string to_json_format() const;
};

}  // namespace tessaly::references::element_json_file_reference
