# The tree-sitter runtime (amalgamated lib.c) and the JSON grammar. A checkout compiles them from the npm
# packages installed as dev dependencies; a published package, which installs no such package, carries
# their C sources in vendor/ (copied at pack time by scripts/pack-vendor.mjs). The packages come first, so
# that a vendor/ folder left over from packing never stands in for the pinned versions of a checkout.
set(TESSALY_TREE_SITTER_DIR "${TESSALY_NODE_MODULES}/tree-sitter" CACHE PATH "Folder of the npm package tree-sitter")
set(TESSALY_TREE_SITTER_JSON_DIR "${TESSALY_NODE_MODULES}/tree-sitter-json" CACHE PATH "Folder of the npm package tree-sitter-json")
set(TESSALY_VENDOR_DIR "${CMAKE_CURRENT_SOURCE_DIR}/vendor")
set(TESSALY_TS_RUNTIME "${TESSALY_TREE_SITTER_DIR}/vendor/tree-sitter/lib")
set(TESSALY_TS_JSON "${TESSALY_TREE_SITTER_JSON_DIR}/src")
if(NOT EXISTS "${TESSALY_TS_RUNTIME}/src/lib.c" OR NOT EXISTS "${TESSALY_TS_JSON}/parser.c")
  set(TESSALY_TS_RUNTIME "${TESSALY_VENDOR_DIR}/tree-sitter/lib")
  set(TESSALY_TS_JSON "${TESSALY_VENDOR_DIR}/tree-sitter-json/src")
endif()
message(STATUS "tree-sitter sources: ${TESSALY_TS_RUNTIME}, ${TESSALY_TS_JSON}")
if(NOT EXISTS "${TESSALY_TS_RUNTIME}/src/lib.c" OR NOT EXISTS "${TESSALY_TS_JSON}/parser.c")
  message(FATAL_ERROR "tree-sitter C sources not found: neither ${TESSALY_VENDOR_DIR} nor the npm packages "
    "(${TESSALY_TREE_SITTER_DIR}, ${TESSALY_TREE_SITTER_JSON_DIR}) hold them. In a checkout run `npm ci` first.")
endif()
add_library(tessaly_tree_sitter STATIC "${TESSALY_TS_RUNTIME}/src/lib.c" "${TESSALY_TS_JSON}/parser.c")
target_include_directories(tessaly_tree_sitter SYSTEM PUBLIC "${TESSALY_TS_RUNTIME}/include")
target_include_directories(tessaly_tree_sitter PRIVATE "${TESSALY_TS_RUNTIME}/src" "${TESSALY_TS_JSON}")
target_compile_definitions(tessaly_tree_sitter PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
# The grammar's entry is the module's own: not exported from the Windows DLL (dllexport there).
target_compile_definitions(tessaly_tree_sitter PRIVATE TREE_SITTER_HIDE_SYMBOLS)
target_compile_options(tessaly_tree_sitter PRIVATE -w)
tessaly_sanitize(tessaly_tree_sitter)
