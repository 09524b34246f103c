# cmake -DSOURCE_DIR=<checkout> -P cmake/check_core.cmake: fails when a file of the core (everything
# under src/ except src/binding/, which holds the runtime of the binding and the member tables, and the
# module's binding of the host's functions on Windows, src/utils/platform/windows/node_api_host.cc)
# includes a Node-API header or anything from src/binding/, or calls Node-API itself.
include("${CMAKE_CURRENT_LIST_DIR}/offending_lines.cmake")
offending_lines(offences "^src/binding/|^src/utils/platform/windows/node_api_host\\.cc$"
                "#include[ \t]*[<\"](node_api|js_native_api|node_api_types|js_native_api_types|binding/)|napi_")
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "The core must not know Node-API; found:\n  ${text}")
endif()
message(STATUS "core is Node-free")
