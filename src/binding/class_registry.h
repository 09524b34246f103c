// What the binding knows of a native class without knowing any class by name: the Class<C> record that
// binding/classes/classes.h gives for every class, and the member and class records that the member
// tables (binding/classes/*.cc) add to the process-wide registration table at static initialisation.
#pragma once

#include <string_view>
#include <vector>

#include <node_api.h>

#include "binding/error.h"

namespace tessaly::binding {

/// What the binding knows of native class C. binding/classes/classes.h gives it for every class:
///   static constexpr bool known = true;
///   static constexpr std::string_view js_name;    // "Project"
///   static constexpr std::string_view type_name;  // "tessaly::project::Project", for messages
///   using Parent = P;                             // the class an instance is made from, or void
///   static std::size_t held_bytes(const C&);      // native bytes the value holds on its own
/// and, for a class whose values share an immutable block with other values (utils::memory::SharedBytes),
///   static const utils::memory::SharedBytes& shared(const C&);
template <class C>
struct Class {
  static constexpr bool known = false;
};

/// A class the binding has a Class record for.
template <class C>
concept NativeClass = Class<C>::known;

/// The class an instance of C is made from and keeps; void for a class made from plain values.
template <class C>
using ParentOf = typename Class<C>::Parent;

/// Identity of a native class: one object per class, compared by address.
struct ClassId {
  std::string_view js_name;
  std::string_view type_name;
};

template <class C>
inline constexpr ClassId class_id{Class<C>::js_name, Class<C>::type_name};

enum class MemberKind { Method, Getter };

struct MemberRecord {
  const char* name;
  MemberKind kind;
  bool is_static;
  napi_callback callback;
};

struct ClassRecord {
  const ClassId* id;
  std::vector<MemberRecord> members;  // registration order
};

/// An exported value other than a class; `build` makes it for one environment.
struct ExportRecord {
  const char* name;
  Result<napi_value> (*build)(napi_env env);
};

/// Adds a class or an export to the process-wide table; called only during static initialisation.
void register_class(ClassRecord record);
void register_export(ExportRecord record);

/// Runs `visit` over the table under its read lock (module entries may run on several threads at once).
void for_each_export(void (*visit)(const ExportRecord&, void*), void* context);
void for_each_class(void (*visit)(const ClassRecord&, void*), void* context);

}  // namespace tessaly::binding
