# cmake -DSOURCE_DIR=<checkout> -P cmake/check_platform.cmake: fails when a source file outside the
# platform layer (src/utils/platform/) includes a header of an operating system's own API, so that
# everything that asks the system goes through the layer's one interface.
include("${CMAKE_CURRENT_LIST_DIR}/offending_lines.cmake")
set(system_headers "unistd|fcntl|dirent|dlfcn|malloc|pthread|poll|sched|termios|sys/[a-z_/]+|windows|winbase|winioctl|winternl|ntdef|io|direct|process")
offending_lines(offences "^src/utils/platform/" "#include[ \t]*<(${system_headers})\\.h>")
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "Only src/utils/platform/ may ask the operating system; found:\n  ${text}")
endif()
message(STATUS "the operating system is asked through src/utils/platform only")
