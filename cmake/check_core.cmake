# cmake -DSOURCE_DIR=<checkout> -P cmake/check_core.cmake: fails when a file of the core (everything
# under src/ except src/binding/, the *_binding.cc member tables and the module's binding of the host's
# functions on Windows, src/utils/platform/windows/node_api_host.cc) includes a Node-API header or
# anything from src/binding/, or calls Node-API itself.
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cc")
set(offences)
foreach(file IN LISTS files)
  if(file MATCHES "^src/binding/" OR file MATCHES "_binding\\.cc$" OR file STREQUAL "src/utils/platform/windows/node_api_host.cc")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "#include[ \t]*[<\"](node_api|js_native_api|node_api_types|js_native_api_types|binding/)|napi_")
  foreach(line IN LISTS lines)
    list(APPEND offences "${file}: ${line}")
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "The core must not know Node-API; found:\n  ${text}")
endif()
message(STATUS "core is Node-free")
