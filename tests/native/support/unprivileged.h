// run_unprivileged: runs a piece of a test as an ordinary user, so that permission bits take effect
// even when the tests run as root.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace tessaly::test {

/// Runs `body` with user and group 65534 and returns the text it returned. As root this happens in
/// a forked child that drops its privileges and sends the text back through a pipe; as any other
/// user `body` runs in this process. nullopt when no unprivileged process can be had, or when it
/// cannot search the directory `must_reach` (a test tree below a private folder): the caller should
/// skip, since every access would fail for that reason alone. `body` must not use test assertions:
/// it reports through its result.
inline std::optional<std::string> run_unprivileged(const std::string& must_reach,
                                                   const std::function<std::string()>& body) {
  if (::geteuid() != 0) {
    if (::access(must_reach.c_str(), X_OK) != 0) return std::nullopt;
    return body();
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0) ::_exit(77);
    if (::access(must_reach.c_str(), X_OK) != 0) ::_exit(78);
    const std::string out = body();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace tessaly::test
