// Command lines that the native tests hand to the system's shell (std::system, popen): /bin/sh on
// POSIX, cmd.exe on Windows, each with its own quoting and null device.
#pragma once

#include <string>

namespace tessaly::testing_support {

#ifdef _WIN32
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

/// `word` as one argument of the shell's command line.
inline std::string shell_quote(const std::string& word) {
#ifdef _WIN32
  // cmd.exe and the C runtime's argument parser: double quotes, a double quote inside doubled.
  std::string quoted = "\"";
  for (const char c : word) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
#else
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

/// `command` as std::system and popen must be given it. cmd.exe /c drops the first and the last
/// double quote of a line that holds more than two, so the whole line is put in one more pair there.
inline std::string shell_line(const std::string& command) {
#ifdef _WIN32
  return "\"" + command + "\"";
#else
  return command;
#endif
}

/// The Node.js that the tests run: the one named when they were configured, else `node` on PATH.
inline std::string node_program() {
#ifdef TESSALY_NODE
  return TESSALY_NODE;
#else
  return "node";
#endif
}

}  // namespace tessaly::testing_support
