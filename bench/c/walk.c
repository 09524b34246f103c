/*
 * A plain directory walk, as the floor for the project walk benchmark: openat + getdents64 + d_type,
 * depth-first, pruning the names "node_modules" and "oh_modules" and every name beginning with ".".
 * Prints the path of every regular file named build-profile.json5, one a line, and then on stderr one
 * line "entries=<entries walked, root included> profiles=<files printed> ns=<walk time>".
 *
 *   walk ROOT        the root is followed when it is a link; links below it are never entered
 *
 * Built by bench/walk_floor.mjs with `cc -O2`. Linux only (getdents64).
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct linux_dirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

static unsigned long long entries = 0;
static unsigned long long profiles = 0;

/* The current path; a directory's prefix stays in place while it is listed. */
static char *path;
static size_t path_cap;

static void path_reserve(size_t size) {
  if (size <= path_cap) return;
  while (path_cap < size) path_cap = path_cap ? path_cap * 2 : 4096;
  path = realloc(path, path_cap);
  if (path == NULL) {
    perror("realloc");
    exit(2);
  }
}

static int pruned(const char *name) {
  return name[0] == '.' || strcmp(name, "node_modules") == 0 || strcmp(name, "oh_modules") == 0;
}

/* Lists the directory open at fd, whose path (with a trailing "/") is path[0..prefix). */
static void walk_dir(int fd, size_t prefix) {
  char buffer[32768];
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      struct linux_dirent64 *d = (struct linux_dirent64 *)(buffer + at);
      at += d->d_reclen;
      const char *name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (pruned(name)) continue;
      unsigned char type = d->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      entries++;
      if (type == DT_REG) {
        if (strcmp(name, "build-profile.json5") == 0) {
          size_t size = strlen(name);
          path_reserve(prefix + size + 1);
          memcpy(path + prefix, name, size + 1);
          fputs(path, stdout);
          fputc('\n', stdout);
          profiles++;
        }
      } else if (type == DT_DIR) {
        int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        size_t size = strlen(name);
        path_reserve(prefix + size + 2);
        memcpy(path + prefix, name, size);
        path[prefix + size] = '/';
        path[prefix + size + 1] = '\0';
        walk_dir(child, prefix + size + 1);
        close(child);
      }
    }
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: walk ROOT\n");
    return 2;
  }
  static char out[1 << 16];
  setvbuf(stdout, out, _IOFBF, sizeof out);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const char *root = argv[1];
  size_t size = strlen(root);
  path_reserve(size + 2);
  memcpy(path, root, size + 1);
  if (size == 0 || path[size - 1] != '/') path[size++] = '/';
  path[size] = '\0';
  int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    entries++;
    walk_dir(fd, size);
    close(fd);
  }
  fflush(stdout);
  clock_gettime(CLOCK_MONOTONIC, &end);
  long long ns = (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  fprintf(stderr, "entries=%llu profiles=%llu ns=%lld\n", entries, profiles, ns);
  return 0;
}
