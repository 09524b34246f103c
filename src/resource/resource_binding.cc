// The JavaScript class `Resource`.
#include "binding/callback.h"
#include "resource/resource.h"

namespace tessaly::resource {
namespace {

namespace b = tessaly::binding;

const b::ClassDefinition<Resource> kDefinition{
    b::static_method<&Resource::create, 3>("create"),
    b::static_method<&Resource::find_all, 2>("findAll"),
    b::method<&Resource::get_product, 1>("getProduct"),
    b::method<&Resource::get_uri, 0>("getUri"),
};

}  // namespace
}  // namespace tessaly::resource
