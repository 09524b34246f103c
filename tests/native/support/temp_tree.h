// TempTree: a fresh directory for one test, with helpers to fill it, removed with everything in it
// when the object goes away. One implementation per system, with the same members where the system
// has the thing (FIFOs, sockets and modes exist on POSIX systems only).
#pragma once

#ifdef _WIN32
#include "support/temp_tree_windows.h"
#else
#include "support/temp_tree_posix.h"

namespace tessaly::test {
inline bool file_links_look_like_files() { return false; }
}  // namespace tessaly::test
#endif
