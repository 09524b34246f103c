// The JavaScript class `Resource`.
#include "binding/callback.h"
#include "resource/resource.h"

namespace tessaly::resource {
namespace {

namespace b = tessaly::binding;
using product::Product;

std::optional<b::Node<Resource>> create(b::ParentRef<Product> product, std::string_view location) {
  return b::attach(std::move(product), Resource::create(location));
}
// The module to search in is taken from the product's own parent, so script passes none.
b::Result<std::vector<b::Node<Resource>>> find_all(b::ParentRef<Product> product) {
  // `product` is not moved as in create: the second argument reads it too, and C++ leaves the
  // evaluation order of arguments unspecified.
  return b::attach(product, Resource::find_all(product.value(), product->parent.value()));
}

const b::ClassDefinition<Resource> kDefinition{
    b::static_method<&create, 3>("create"),
    b::static_method<&find_all, 2>("findAll"),
    b::method<&b::parent_of<Resource>, 1>("getProduct"),
    b::method<&Resource::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource
