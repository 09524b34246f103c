// The JavaScript class `Product`.
#include "binding/callback.h"
#include "product/product.h"

namespace tessaly::product {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<Product> kDefinition{
    b::static_method<&Product::find_all, 2>("findAll"),
    b::method<&Product::get_current_target_config, 0>("getCurrentTargetConfig"),
    b::method<&Product::get_module, 1>("getModule"),
    b::method<&Product::get_name, 0>("getName"),
    b::method<&Product::get_resource_directories, 0>("getResourceDirectories"),
    b::method<&Product::get_source_directories, 0>("getSourceDirectories"),
};

}  // namespace
}  // namespace tessaly::product
