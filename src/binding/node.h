// Node<C>: the native object behind a JavaScript instance of class C: the domain value, and for every
// class below the detector the ParentRef that keeps its parent's instance alive. The class tree
// (which class is made from which) is stated here once, so every unit sees the same Node types.
#pragma once

#include "binding/parent_ref.h"
#include "element_directory/element_directory.h"
#include "files/element_json_file/element_json_file.h"
#include "module/module.h"
#include "product/product.h"
#include "project/project.h"
#include "project_detector/project_detector.h"
#include "references/element_json_file_reference/element_json_file_reference.h"
#include "resource/resource.h"
#include "resource_directory/resource_directory.h"

namespace tessaly::binding {

/// The class whose instance a C is made from and keeps; void for a class made from plain values.
template <class C>
struct ParentOf {
  using type = void;
};
template <>
struct ParentOf<project::Project> {
  using type = project_detector::ProjectDetector;
};
template <>
struct ParentOf<module::Module> {
  using type = project::Project;
};
template <>
struct ParentOf<product::Product> {
  using type = module::Module;
};
template <>
struct ParentOf<resource::Resource> {
  using type = product::Product;
};
template <>
struct ParentOf<resource_directory::ResourceDirectory> {
  using type = resource::Resource;
};
template <>
struct ParentOf<element_directory::ElementDirectory> {
  using type = resource_directory::ResourceDirectory;
};
template <>
struct ParentOf<files::element_json_file::ElementJsonFile> {
  using type = element_directory::ElementDirectory;
};

template <class C, class P>
struct Node {
  using Domain = C;
  C value;
  ParentRef<P> parent;
};

template <class C>
struct Node<C, void> {
  using Domain = C;
  C value;
};

/// The parent getter of class C: the very instance the object was made from.
template <class C>
const ParentRef<typename ParentOf<C>::type>& parent_of(const Node<C>& node) {
  return node.parent;
}

template <class T>
inline constexpr bool is_node = false;
template <class C, class P>
inline constexpr bool is_node<Node<C, P>> = true;

}  // namespace tessaly::binding
