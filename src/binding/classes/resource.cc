// The JavaScript class `Resource`.
#include "resource/resource.h"
#include "binding/async.h"
#include "binding/callback.h"
#include "binding/classes/classes.h"

namespace tessaly::resource {
namespace {

namespace b = tessaly::binding;
using product::Product;

// Binds resources to JavaScript and attaches them to the product they were asked from. Searching
// needs the product's module as well, which is reached through the product's own parent. The
// synchronous search passes both directly, while the async one bundles them into a single job
// input that find_all_of unpacks.
b::Attached<Resource, std::optional<Resource>> create(b::ParentRef<Product> product, std::string_view location) {
  return b::attach(std::move(product), Resource::create(location));
}
b::Attached<Resource, std::vector<Resource>> find_all(b::ParentRef<Product> product) {
  return b::attach(std::move(product), Resource::find_all(product.value(), product->parent.value()));
}

/// What the resource folders of a product are read from: the product and its module.
struct ProductInModule {
  Product product;
  module::Module module;
};
std::vector<Resource> find_all_of(const ProductInModule& input) {
  return Resource::find_all(input.product, input.module);
}

b::ChildJob<Resource, ProductInModule, &find_all_of> find_all_async(b::ParentRef<Product> product) {
  // The bundle holds the product and module by value, and both are read through the reference, so
  // it has to be built before the reference is moved.
  return {ProductInModule{product.value(), product->parent.value()}, std::move(product)};
}

const b::ClassDefinition<Resource> kDefinition{
    b::static_method<&create>("create"),
    b::static_method<&find_all>("findAll"),
    b::async_static_method<&find_all_async>("findAllAsync"),
    b::parent_getter<Resource>("getProduct"),
    b::method<&Resource::get_uri>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource
