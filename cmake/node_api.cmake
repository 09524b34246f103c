# Node-API C headers from the npm package node-api-headers; the symbols come from the host at load time.
set(TESSALY_NODE_API_HEADERS_DIR "${TESSALY_NODE_MODULES}/node-api-headers" CACHE PATH "Folder of the npm package node-api-headers")
set(TESSALY_NODE_API_INCLUDE "${TESSALY_NODE_API_HEADERS_DIR}/include")
if(NOT EXISTS "${TESSALY_NODE_API_INCLUDE}/node_api.h")
  message(FATAL_ERROR "node_api.h not found in ${TESSALY_NODE_API_INCLUDE}: run npm install first")
endif()
add_library(tessaly_node_api INTERFACE)
target_include_directories(tessaly_node_api SYSTEM INTERFACE "${TESSALY_NODE_API_INCLUDE}")
target_compile_definitions(tessaly_node_api INTERFACE NAPI_VERSION=8)
