// TempTree on Windows: the tree lives below the user's temporary folder and is made and removed
// through the long form of its paths (`\\?\`), so trees deeper than MAX_PATH work as well.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tessaly::test {

/// UTF-16 of UTF-8 text.
inline std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

/// UTF-8 of UTF-16 text.
inline std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

/// The long form of an absolute path (`\\?\C:\...`), with "/" written as the backslash.
inline std::wstring long_form(std::string_view path) {
  std::wstring out = wide(path);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out.rfind(L"\\\\?\\", 0) == 0 ? out : L"\\\\?\\" + out;
}

/// Removes `root` and everything below it. Links (reparse points) are removed themselves, never
/// what they point to.
inline bool remove_tree(const std::wstring& root) {
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileW(root.c_str()) != 0;
  // A link to a directory goes as a directory on Windows and as a file where links are the host
  // system's own.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return RemoveDirectoryW(root.c_str()) != 0 || DeleteFileW(root.c_str()) != 0;
  {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") remove_tree(root + L"\\" + data.cFileName);
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
  }
  return RemoveDirectoryW(root.c_str()) != 0;
}

class TempTree {
 public:
  enum class Storage { Default, Memory };

  explicit TempTree(Storage = Storage::Default) {
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1];
    const DWORD size = GetTempPathW(MAX_PATH + 1, base);
    if (size == 0) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = narrow(std::wstring_view(base, size)) + "tessaly-test-" +
                         std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
      if (CreateDirectoryW(long_form(name).c_str(), nullptr)) {
        root_ = std::move(name);
        return;
      }
    }
    ADD_FAILURE() << "could not make a temporary folder";
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    // Links to nothing that the host system made are invisible to an emulation of Windows: the host
    // removes what is left.
    if (!root_.empty() && !remove_tree(long_form(root_)) && !remove_by_host_system(long_form(root_)))
      ADD_FAILURE() << "could not remove " << root_;
  }

  const std::string& root() const { return root_; }

  /// root() joined with `rel` ("" gives root() itself), every "/" of `rel` written as the backslash.
  std::string path(std::string_view rel) const {
    if (rel.empty()) return root_;
    std::string out = root_ + "\\" + std::string(rel);
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }

  /// Makes `rel` and every missing folder above it.
  void mkdirs(std::string_view rel) const {
    std::string p = root_;
    std::size_t i = 0;
    while (i < rel.size()) {
      std::size_t end = rel.find_first_of("/\\", i);
      if (end == std::string_view::npos) end = rel.size();
      if (end > i) {
        p += "\\";
        p.append(rel.substr(i, end - i));
        if (!CreateDirectoryW(long_form(p).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
          ADD_FAILURE() << "mkdir " << p << ": error " << GetLastError();
      }
      i = end + 1;
    }
  }

  /// Writes `content` to `rel`, making the folders above it.
  void write(std::string_view rel, std::string_view content) const {
    make_parent(rel);
    const std::string p = path(rel);
    const HANDLE file = CreateFileW(long_form(p).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "create " << p << ": error " << GetLastError();
      return;
    }
    std::size_t done = 0;
    while (done < content.size()) {
      DWORD wrote = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
      if (!WriteFile(file, content.data() + done, ask, &wrote, nullptr) || wrote == 0) {
        ADD_FAILURE() << "write " << p << ": error " << GetLastError();
        break;
      }
      done += wrote;
    }
    CloseHandle(file);
  }

  /// Makes `rel` a symbolic link whose text is `target`. Where the system's call makes nothing (an
  /// emulation of Windows on another system may answer it without a link appearing), the link is
  /// made by that system's own `ln`, which such an emulation can run.
  void symlink(std::string_view target, std::string_view rel) const {
    make_parent(rel);
    const std::wstring link = long_form(path(rel));
    std::wstring to = wide(target);
    for (wchar_t& c : to)
      if (c == L'/') c = L'\\';
    const std::wstring resolved =
        to.size() > 1 && to[1] == L':' ? long_form(narrow(to)) : link.substr(0, link.rfind(L'\\') + 1) + to;
    const DWORD target_attributes = GetFileAttributesW(resolved.c_str());
    const DWORD flags = (target_attributes != INVALID_FILE_ATTRIBUTES && (target_attributes & FILE_ATTRIBUTE_DIRECTORY)
                             ? SYMBOLIC_LINK_FLAG_DIRECTORY
                             : 0) |
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) && exists(link)) return;
    if (!link_by_host_system(target, link)) ADD_FAILURE() << "symlink " << narrow(link) << " could not be made";
  }

  void remove(std::string_view rel) const {
    if (!remove_tree(long_form(path(rel)))) ADD_FAILURE() << "remove " << path(rel);
  }

 private:
  static bool exists(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
  }

  /// The host system's path of `path` (long form) where an emulation of Windows offers one, else "".
  static std::string host_path(const std::wstring& path) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel ? GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    UnixName unix_name = nullptr;
    static_assert(sizeof unix_name == sizeof found);
    std::memcpy(&unix_name, &found, sizeof found);
    if (unix_name == nullptr) return "";
    char* name = unix_name(path.substr(4).c_str());
    std::string out = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return out;
  }

  /// Runs a program of the host system (`argv[0]` is its host path) and waits for it to end.
  static bool run_on_host(const std::vector<std::string>& argv) {
    std::wstring program = L"Z:" + wide(argv[0]);
    for (wchar_t& c : program)
      if (c == L'/') c = L'\\';
    std::wstring command = program;
    for (std::size_t i = 1; i < argv.size(); ++i) command += L" \"" + wide(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
      return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }

  /// Waits up to two seconds for `path` to be seen (`present`) or gone: a host's process may be
  /// reported ended before what it did is seen here.
  static bool settles(const std::wstring& path, bool present) {
    for (int i = 0; i < 200; ++i) {
      if ((GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
      Sleep(10);
    }
    return false;
  }

  /// Makes the link with the host system's `ln -s`, where an emulation of Windows runs on one.
  static bool link_by_host_system(std::string_view target, const std::wstring& link) {
    std::string to(target);
    if (to.size() > 1 && to[1] == ':') to = host_path(long_form(to));
    std::replace(to.begin(), to.end(), '\\', '/');
    const std::string from = host_path(link);
    if (to.empty() || from.empty() || !run_on_host({"/bin/ln", "-s", to, from})) return false;
    settles(link, true);  // a link to nothing is never seen
    return true;
  }

  /// Removes the tree with the host system's `rm -rf`, where an emulation of Windows runs on one.
  static bool remove_by_host_system(const std::wstring& root) {
    const std::string host = host_path(root);
    return !host.empty() && run_on_host({"/bin/rm", "-rf", host}) && settles(root, false);
  }

  void make_parent(std::string_view rel) const {
    const std::size_t slash = rel.find_last_of("/\\");
    if (slash != std::string_view::npos) mkdirs(rel.substr(0, slash));
  }

  std::string root_;
};

/// Whether a symbolic link to a file is listed as a plain file: so where Windows is emulated on a
/// host whose own links stand in for reparse points (links to folders are shown as reparse points
/// there, links to files are not).
inline bool file_links_look_like_files() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

/// Number of handles this process has open right now.
inline int open_descriptor_count() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

}  // namespace tessaly::test
