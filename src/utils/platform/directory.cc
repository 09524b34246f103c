// What the walks and listings do the same way on every system, over the system's DirectoryReader
// and Walker.
#include <new>
#include <string>
#include <vector>

#include "utils/platform/directory_reader.h"
#include "utils/platform/fs.h"
#include "utils/platform/walker.h"
#include "utils/text/utf8.h"

namespace tessaly::utils::fs {

bool workspace_component_filter(std::string_view component) noexcept {
  if (component.empty()) return true;
  const bool excluded = component.front() == '.' || component == "node_modules" || component == "oh_modules";
  // Only text is tested; a name that is not valid UTF-8 passes whatever it looks like.
  return !excluded || !text::is_valid_utf8(component);
}

void walk(std::string_view root, ComponentFilter accept, const std::function<void(const WalkEntry&)>& visit) {
  Walker walker(root, accept);
  while (const WalkEntry* entry = walker.next()) visit(*entry);
}

bool list_directory(const std::string& path, const std::function<void(std::string_view name, FileType type)>& visit) {
  // Collect everything first: names packed into one buffer, so a listing that fails half-way
  // reports nothing and the callback runs with the directory already closed.
  struct Entry {
    std::size_t offset;
    std::size_t size;
    FileType type;
  };
  std::string names;
  std::vector<Entry> entries;
  try {
    detail::DirectoryReader reader;
    if (!reader.open(path, true)) return false;
    std::string_view name;
    FileType type;
    while (reader.next(nullptr, &name, &type)) {
      entries.push_back({names.size(), name.size(), type});
      names.append(name);
    }
    if (reader.failed()) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }

  const std::string_view all(names);
  for (const Entry& e : entries) visit(all.substr(e.offset, e.size), e.type);
  return true;
}

}  // namespace tessaly::utils::fs
