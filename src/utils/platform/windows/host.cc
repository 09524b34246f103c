#include "utils/platform/host.h"

#include <windows.h>

namespace tessaly::utils::platform {

bool host_exports(const char* name) noexcept {
  // The running executable, whatever its file name.
  return GetProcAddress(GetModuleHandleW(nullptr), name) != nullptr;
}

}  // namespace tessaly::utils::platform
