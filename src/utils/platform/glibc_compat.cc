// Older glibc symbol versions for the portable build (TESSALY_PORTABLE), so
// that the module loads with any glibc from 2.28 on (x86-64, as Node.js 20's
// own Linux binaries do) or from 2.17 on (aarch64, its first glibc), although
// it is linked on a newer one.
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
//
// On aarch64, whose first glibc is 2.17, __cxa_thread_atexit_impl (2.18) is
// wrapped too: libstdc++ hands it the destructor of every thread_local object.
// Here each thread's destructors are a list under one pthread key, run the
// last registered first when the thread exits (the key's destructor) or, for
// the thread that calls exit(), by an atexit handler; what a destructor
// registers runs after it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

// The first glibc version of each architecture, under which the functions below were first exported.
#if defined(__x86_64__)
#define TESSALY_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define TESSALY_GLIBC_BASE "GLIBC_2.17"
#else
#error "glibc_compat.cc knows the first glibc version of x86-64 and aarch64 only; add this architecture's"
#endif

// The first versions of these functions.
extern "C" int tessaly_rwlock_rdlock(pthread_rwlock_t* lock);
extern "C" int tessaly_rwlock_wrlock(pthread_rwlock_t* lock);
extern "C" int tessaly_rwlock_unlock(pthread_rwlock_t* lock);
extern "C" void* tessaly_dlsym(void* handle, const char* name);
extern "C" int tessaly_pthread_once(pthread_once_t* once, void (*init)());
extern "C" int tessaly_pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
extern "C" int tessaly_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);
extern "C" int tessaly_pthread_join(pthread_t thread, void** result);
__asm__(".symver tessaly_rwlock_rdlock, pthread_rwlock_rdlock@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_rwlock_wrlock, pthread_rwlock_wrlock@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_rwlock_unlock, pthread_rwlock_unlock@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_dlsym, dlsym@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_pthread_once, pthread_once@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_pthread_key_create, __pthread_key_create@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_pthread_create, pthread_create@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_pthread_join, pthread_join@" TESSALY_GLIBC_BASE);
#if defined(__aarch64__)
extern "C" void* tessaly_pthread_getspecific(pthread_key_t key);
extern "C" int tessaly_pthread_setspecific(pthread_key_t key, const void* value);
__asm__(".symver tessaly_pthread_getspecific, pthread_getspecific@" TESSALY_GLIBC_BASE);
__asm__(".symver tessaly_pthread_setspecific, pthread_setspecific@" TESSALY_GLIBC_BASE);
#endif

namespace {

// The kernel's struct stat on x86-64 and aarch64 is glibc's struct stat.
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

#if defined(__aarch64__)
// The destructors of one thread's thread_local objects, the last registered first.
struct ThreadDestructor {
  void (*destructor)(void*);
  void* object;
  ThreadDestructor* next;
};

pthread_key_t thread_destructors;  // each thread's list; its destructor runs the list at thread exit
pthread_once_t thread_destructors_once = PTHREAD_ONCE_INIT;
bool thread_destructors_ready = false;

// Runs and frees a list taken from the key. What its destructors register goes to a new list under the
// key, which the caller runs next (pthread calls a key's destructor again while its value is set).
void run_thread_destructors(void* list) {
  while (list != nullptr) {
    auto* entry = static_cast<ThreadDestructor*>(list);
    list = entry->next;
    entry->destructor(entry->object);
    std::free(entry);
  }
}

// At exit(): the calling thread's destructors, which no key destructor runs.
void run_exiting_thread_destructors() {
  while (void* list = tessaly_pthread_getspecific(thread_destructors)) {
    tessaly_pthread_setspecific(thread_destructors, nullptr);
    run_thread_destructors(list);
  }
}

void make_thread_destructors() {
  thread_destructors_ready = tessaly_pthread_key_create(&thread_destructors, run_thread_destructors) == 0 &&
                             std::atexit(run_exiting_thread_destructors) == 0;
}
#endif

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

#if defined(__aarch64__)
/// Registers `destructor(object)` to run when the calling thread exits (or calls exit()): 0, or -1 when
/// there is no memory for it. The module is never unloaded, so `dso` needs no reference held.
__attribute__((visibility("hidden"))) int __wrap___cxa_thread_atexit_impl(void (*destructor)(void*), void* object,
                                                                          void* /*dso*/) {
  tessaly_pthread_once(&thread_destructors_once, make_thread_destructors);
  if (!thread_destructors_ready) return -1;
  auto* entry = static_cast<ThreadDestructor*>(std::malloc(sizeof(ThreadDestructor)));
  if (entry == nullptr) return -1;
  *entry = ThreadDestructor{destructor, object,
                            static_cast<ThreadDestructor*>(tessaly_pthread_getspecific(thread_destructors))};
  if (tessaly_pthread_setspecific(thread_destructors, entry) != 0) {
    std::free(entry);
    return -1;
  }
  return 0;
}
#endif

}  // extern "C"
