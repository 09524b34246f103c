// Older glibc symbol versions for the portable build (TESSALY_PORTABLE), so
// that the module loads with any glibc from 2.28 on, as Node.js 20's own Linux
// binaries do, although it is linked on a newer one.
//
// The portable link passes -Wl,--wrap=NAME for every NAME below: each reference
// to NAME, in our code and in the statically linked libstdc++ alike, then goes
// to __wrap_NAME here, which either makes the system call itself (the stat
// family became functions of their own only in glibc 2.33, getdents64 in 2.30)
// or calls the symbol by its oldest version (the pthread and dl functions moved
// into libc.so.6 in 2.34 and got new versions there; their first versions are
// still exported). __libc_single_threaded (2.32) is replaced by a constant
// false: libstdc++ then always takes its thread-safe paths. _dl_find_object
// (2.35), which libgcc's unwinder asks for the exception-handling frames of an
// address, is answered from dl_iterate_phdr, as glibc's older unwinders did.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#if !defined(__x86_64__)
#error "glibc_compat.cc names the x86-64 base version GLIBC_2.2.5; add the base version of this architecture"
#endif

// The first versions of these functions on x86-64.
extern "C" int tessaly_rwlock_rdlock(pthread_rwlock_t* lock);
extern "C" int tessaly_rwlock_wrlock(pthread_rwlock_t* lock);
extern "C" int tessaly_rwlock_unlock(pthread_rwlock_t* lock);
extern "C" void* tessaly_dlsym(void* handle, const char* name);
extern "C" int tessaly_pthread_once(pthread_once_t* once, void (*init)());
extern "C" int tessaly_pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
extern "C" int tessaly_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);
extern "C" int tessaly_pthread_join(pthread_t thread, void** result);
__asm__(".symver tessaly_rwlock_rdlock, pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver tessaly_rwlock_wrlock, pthread_rwlock_wrlock@GLIBC_2.2.5");
__asm__(".symver tessaly_rwlock_unlock, pthread_rwlock_unlock@GLIBC_2.2.5");
__asm__(".symver tessaly_dlsym, dlsym@GLIBC_2.2.5");
__asm__(".symver tessaly_pthread_once, pthread_once@GLIBC_2.2.5");
__asm__(".symver tessaly_pthread_key_create, __pthread_key_create@GLIBC_2.2.5");
__asm__(".symver tessaly_pthread_create, pthread_create@GLIBC_2.2.5");
__asm__(".symver tessaly_pthread_join, pthread_join@GLIBC_2.2.5");

namespace {

// The kernel's struct stat on x86-64 is glibc's struct stat.
int syscall_int(long result) { return static_cast<int>(result); }

struct FindObject {
  ElfW(Addr) address;
  dl_find_object* result;
  bool found;
};

// dl_iterate_phdr callback: fills `result` from the object whose loaded
// segments hold `address`.
int find_object(dl_phdr_info* info, std::size_t, void* data) {
  auto* find = static_cast<FindObject*>(data);
  ElfW(Addr) low = ~ElfW(Addr){0}, high = 0;
  const ElfW(Phdr)* eh_frame = nullptr;
  bool inside = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD) {
      const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
      const ElfW(Addr) end = start + segment.p_memsz;
      inside = inside || (find->address >= start && find->address < end);
      low = start < low ? start : low;
      high = end > high ? end : high;
    } else if (segment.p_type == PT_GNU_EH_FRAME) {
      eh_frame = &segment;
    }
  }
  if (!inside) return 0;
  *find->result = dl_find_object{};
  find->result->dlfo_map_start = reinterpret_cast<void*>(low);
  find->result->dlfo_map_end = reinterpret_cast<void*>(high);
  find->result->dlfo_eh_frame =
      eh_frame != nullptr ? reinterpret_cast<void*>(info->dlpi_addr + eh_frame->p_vaddr) : nullptr;
  find->found = true;
  return 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("hidden"))) char __wrap___libc_single_threaded = 0;

__attribute__((visibility("hidden"))) int __wrap_stat(const char* path, struct stat* st) {
  return syscall_int(syscall(SYS_newfstatat, AT_FDCWD, path, st, 0));
}

__attribute__((visibility("hidden"))) int __wrap_lstat(const char* path, struct stat* st) {
  return syscall_int(syscall(SYS_newfstatat, AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW));
}

__attribute__((visibility("hidden"))) int __wrap_fstat(int fd, struct stat* st) {
  return syscall_int(syscall(SYS_fstat, fd, st));
}

__attribute__((visibility("hidden"))) int __wrap_fstatat(int dir_fd, const char* path, struct stat* st, int flags) {
  return syscall_int(syscall(SYS_newfstatat, dir_fd, path, st, flags));
}

__attribute__((visibility("hidden"))) ssize_t __wrap_getdents64(int fd, void* buffer, size_t size) {
  return static_cast<ssize_t>(syscall(SYS_getdents64, fd, buffer, size));
}

__attribute__((visibility("hidden"))) int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  return tessaly_rwlock_rdlock(lock);
}

__attribute__((visibility("hidden"))) int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  return tessaly_rwlock_wrlock(lock);
}

__attribute__((visibility("hidden"))) int __wrap_pthread_rwlock_unlock(pthread_rwlock_t* lock) {
  return tessaly_rwlock_unlock(lock);
}

__attribute__((visibility("hidden"))) void* __wrap_dlsym(void* handle, const char* name) {
  return tessaly_dlsym(handle, name);
}

__attribute__((visibility("hidden"))) int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
  return tessaly_pthread_once(once, init);
}

__attribute__((visibility("hidden"))) int __wrap___pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return tessaly_pthread_key_create(key, destructor);
}

__attribute__((visibility("hidden"))) int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                void* (*start)(void*), void* arg) {
  return tessaly_pthread_create(thread, attr, start, arg);
}

__attribute__((visibility("hidden"))) int __wrap_pthread_join(pthread_t thread, void** result) {
  return tessaly_pthread_join(thread, result);
}

/// 0 and `result` filled when `address` lies in a loaded object, -1 otherwise.
__attribute__((visibility("hidden"))) int __wrap__dl_find_object(void* address, dl_find_object* result) {
  FindObject find{reinterpret_cast<ElfW(Addr)>(address), result, false};
  dl_iterate_phdr(find_object, &find);
  return find.found ? 0 : -1;
}

}  // extern "C"
