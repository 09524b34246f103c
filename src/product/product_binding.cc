// The JavaScript class `Product`: every answer comes from the module instance the product was found in.
#include "binding/callback.h"
#include "product/product.h"

namespace tessaly::product {
namespace {

namespace b = tessaly::binding;
using module::Module;
using Held = b::Node<Product>;

b::Result<std::vector<Held>> find_all(b::ParentRef<Module> module) {
  return b::attach(module, Product::find_all(module.value()));
}
std::shared_ptr<const utils::json::JsonValue> current_target_config(const Held& p) {
  // The parent is the module instance the product was found in. Reloading that instance changes
  // this answer; reloading another Module object for the same folder does not.
  return p.value.get_current_target_config(p.parent.value());
}
std::vector<utils::uri::Uri> source_directories(const Held& p) {
  // The returned Uris are values of their own, so a later reload of the module leaves a list
  // already handed out unchanged.
  return p.value.get_source_directories(p.parent.value());
}
std::vector<utils::uri::Uri> resource_directories(const Held& p) {
  return p.value.get_resource_directories(p.parent.value());
}

// getName is bound to Product itself because the name needs no module; it stays the same even when
// a reload removes the target.
const b::ClassDefinition<Product> kDefinition{
    b::static_method<&find_all, 2>("findAll"),
    b::method<&current_target_config, 0>("getCurrentTargetConfig"),
    b::method<&b::parent_of<Product>, 1>("getModule"),
    b::method<&Product::get_name, 0>("getName"),
    b::method<&resource_directories, 0>("getResourceDirectories"),
    b::method<&source_directories, 0>("getSourceDirectories"),
};

}  // namespace
}  // namespace tessaly::product
