# The portable runtime of the Linux builds: libstdc++ and libgcc linked in statically, and every call
# that would bind a glibc symbol version newer than the oldest glibc of the platform (2.28 on x86-64,
# 2.17 on aarch64, its first) sent to src/utils/platform/glibc_compat.cc with -Wl,--wrap.
# scripts/check-portable.mjs checks a module linked so. The module takes it under TESSALY_PORTABLE; the
# native test of the wrappers (tests/native/portable_runtime_test.cc) always does.
set(TESSALY_GLIBC_WRAPPED stat lstat fstat fstatat getdents64 pthread_rwlock_rdlock pthread_rwlock_wrlock
  pthread_rwlock_unlock pthread_once __pthread_key_create pthread_create pthread_join dlsym _dl_find_object
  __libc_single_threaded)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND TESSALY_GLIBC_WRAPPED __cxa_thread_atexit_impl)
endif()

set(TESSALY_GLIBC_COMPAT_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../src/utils/platform/glibc_compat.cc")

# Links `target` with the portable runtime.
function(tessaly_portable_runtime target)
  target_sources(${target} PRIVATE "${TESSALY_GLIBC_COMPAT_SOURCE}")
  set(wraps ${TESSALY_GLIBC_WRAPPED})
  list(TRANSFORM wraps PREPEND "-Wl,--wrap=")
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc ${wraps})
endfunction()
