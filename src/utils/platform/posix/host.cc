/*
 * Asks the dynamic linker whether a name resolves in global scope.
 */
#include "utils/platform/host.h"

#include <dlfcn.h>

namespace tessaly::utils::platform {

bool host_exports(const char* name) noexcept { return dlsym(RTLD_DEFAULT, name) != nullptr; }

}  // namespace tessaly::utils::platform
