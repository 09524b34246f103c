// The JavaScript class `Product`: every answer comes from the module instance the product was found in.
#include "product/product.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::product {
namespace {

namespace b = tessaly::binding;
using module::Module;
using Held = b::Node<Product>;

// Exposes products to JavaScript and attaches them to the module they were found in. Answers that
// need the module take the whole node, which holds the product in value and the module in parent,
// so JavaScript passes no module itself.
b::Attached<Product, std::vector<Product>> find_all(b::ParentRef<Module> module) {
  return b::attach(std::move(module), Product::find_all(module.value()));
}
std::shared_ptr<const utils::json::JsonValue> current_target_config(const Held& p) {
  return p.value.get_current_target_config(p.parent.value());
}
std::vector<utils::uri::Uri> source_directories(const Held& p) {
  return p.value.get_source_directories(p.parent.value());
}
std::vector<utils::uri::Uri> resource_directories(const Held& p) {
  return p.value.get_resource_directories(p.parent.value());
}

// getName needs only the product and binds the member function directly; the getters that also
// need the module go through the wrappers above.
const b::ClassDefinition<Product> kDefinition{
    b::static_method<&find_all>("findAll"),
    b::method<&current_target_config>("getCurrentTargetConfig"),
    b::parent_getter<Product>("getModule"),
    b::method<&Product::get_name>("getName"),
    b::method<&resource_directories>("getResourceDirectories"),
    b::method<&source_directories>("getSourceDirectories"),
};

}  // namespace
}  // namespace tessaly::product
