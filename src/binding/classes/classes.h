// The JavaScript classes of the module, in one table: for every native class its JavaScript name, the
// qualified name its messages use, the class its instances are made from (the class tree:
// ProjectDetector > Project > Module > Product > Resource > ResourceDirectory > ElementDirectory >
// ElementJsonFile; Uri stands alone), and what its native object holds in bytes, which the engine is
// told so that its collector sees native memory behind small wrappers (wrap.h). Each class's member
// table is the .cc file of its name beside this one; ElementJsonFileReference is a JavaScript class
// (lib/element_json_file_reference.cjs) over functions of element_json_file_reference.cc.
//
// Bytes: what the value holds on its own (its texts' heap storage); a block shared between values
// (build profiles, element file texts) is counted once, by whichever value claims it first (`shared`).
#pragma once

#include <cstddef>
#include <string_view>

#include "binding/class_registry.h"
#include "element_directory/element_directory.h"
#include "files/element_json_file/element_json_file.h"
#include "module/module.h"
#include "product/product.h"
#include "project/build_profile.h"
#include "project/project.h"
#include "project_detector/project_detector.h"
#include "resource/resource.h"
#include "resource_directory/resource_directory.h"
#include "utils/memory/shared_bytes.h"
#include "utils/uri/uri.h"

namespace tessaly::binding {

/// The bytes of a build profile's own path and Uri; its text and value are the shared block.
inline std::size_t profile_bytes(const project::BuildProfileFile& profile) {
  return profile.path.capacity() + profile.uri.held_bytes();
}

/// The bytes of a value that holds its Uri and nothing else of its own.
template <class C>
struct HoldsUri {
  static std::size_t held_bytes(const C& value) { return value.uri.held_bytes(); }
};

template <>
struct Class<utils::uri::Uri> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "Uri";
  static constexpr std::string_view type_name = "tessaly::utils::uri::Uri";
  using Parent = void;
  static std::size_t held_bytes(const utils::uri::Uri& uri) { return uri.held_bytes(); }
};

template <>
struct Class<project_detector::ProjectDetector> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "ProjectDetector";
  static constexpr std::string_view type_name = "tessaly::project_detector::ProjectDetector";
  using Parent = void;
  static std::size_t held_bytes(const project_detector::ProjectDetector& detector) {
    return detector.workspace_folder.held_bytes();
  }
};

template <>
struct Class<project::Project> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "Project";
  static constexpr std::string_view type_name = "tessaly::project::Project";
  using Parent = project_detector::ProjectDetector;
  static std::size_t held_bytes(const project::Project& project) {
    return project.uri.held_bytes() + profile_bytes(project.build_profile);
  }
  static const utils::memory::SharedBytes& shared(const project::Project& project) {
    return project.build_profile.block->size;
  }
};

template <>
struct Class<module::Module> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "Module";
  static constexpr std::string_view type_name = "tessaly::module::Module";
  using Parent = project::Project;
  static std::size_t held_bytes(const module::Module& module) {
    return module.uri.held_bytes() + profile_bytes(module.build_profile) + module.module_name.capacity();
  }
  static const utils::memory::SharedBytes& shared(const module::Module& module) {
    return module.build_profile.block->size;
  }
};

template <>
struct Class<product::Product> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "Product";
  static constexpr std::string_view type_name = "tessaly::product::Product";
  using Parent = module::Module;
  static std::size_t held_bytes(const product::Product& product) { return product.name.capacity(); }
};

template <>
struct Class<resource::Resource> : HoldsUri<resource::Resource> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "Resource";
  static constexpr std::string_view type_name = "tessaly::resource::Resource";
  using Parent = product::Product;
};

template <>
struct Class<resource_directory::ResourceDirectory> : HoldsUri<resource_directory::ResourceDirectory> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "ResourceDirectory";
  static constexpr std::string_view type_name = "tessaly::resource_directory::ResourceDirectory";
  using Parent = resource::Resource;
};

template <>
struct Class<element_directory::ElementDirectory> : HoldsUri<element_directory::ElementDirectory> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "ElementDirectory";
  static constexpr std::string_view type_name = "tessaly::element_directory::ElementDirectory";
  using Parent = resource_directory::ResourceDirectory;
};

template <>
struct Class<files::element_json_file::ElementJsonFile> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "ElementJsonFile";
  static constexpr std::string_view type_name = "tessaly::files::element_json_file::ElementJsonFile";
  using Parent = element_directory::ElementDirectory;
  /// Its Uri and the parser's lock (the parser itself, made on first use, is not counted).
  static std::size_t held_bytes(const files::element_json_file::ElementJsonFile& file) {
    return file.uri.held_bytes() + sizeof(files::element_json_file::GuardedParser);
  }
  static const utils::memory::SharedBytes& shared(const files::element_json_file::ElementJsonFile& file) {
    return file.block->size;
  }
};

/// Static methods only, never instantiated.
struct QualifierUtils {};

template <>
struct Class<QualifierUtils> {
  static constexpr bool known = true;
  static constexpr std::string_view js_name = "QualifierUtils";
  static constexpr std::string_view type_name = "";
  using Parent = void;
};

}  // namespace tessaly::binding
