#include "binding/class_registry.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tessaly::binding {

namespace {

struct RegistrationTable {
  std::shared_mutex lock;
  std::vector<ClassRecord> classes;
  std::vector<ExportRecord> exports;
};

// Function-local so that registrations from other translation units' static initialisers find it built.
RegistrationTable& table() {
  static RegistrationTable instance;
  return instance;
}

}  // namespace

void register_class(ClassRecord record) {
  auto& t = table();
  std::unique_lock guard(t.lock);
  t.classes.push_back(std::move(record));
}

void register_export(ExportRecord record) {
  auto& t = table();
  std::unique_lock guard(t.lock);
  t.exports.push_back(record);
}

void for_each_export(void (*visit)(const ExportRecord&, void*), void* context) {
  auto& t = table();
  std::shared_lock guard(t.lock);
  for (const auto& record : t.exports) visit(record, context);
}

void for_each_class(void (*visit)(const ClassRecord&, void*), void* context) {
  auto& t = table();
  std::shared_lock guard(t.lock);
  for (const auto& record : t.classes) visit(record, context);
}

}  // namespace tessaly::binding
