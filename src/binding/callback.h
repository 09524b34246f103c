// The entry of every exposed method, static method and getter: fetch the receiver and one argument slot
// per parameter of the operation, recover the receiver, convert the arguments first to last, run the
// operation, convert its result, and throw the first Error (throw_error, the one throw site).
#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <node_api.h>

#include "binding/args.h"
#include "binding/class_registry.h"
#include "binding/error.h"
#include "binding/node.h"
#include "binding/parent_ref.h"
#include "binding/results.h"
#include "binding/wrap.h"

namespace tessaly::binding {

// ---- Argument kinds, chosen by the operation's parameter types ---------------------------------

template <class P>
struct Arg;

/// text, for an operation that only reads it: converted in place into the call's own storage
template <>
struct Arg<std::string_view> {
  using Stored = TextArgument;
  static Result<void> fill(napi_env env, napi_value v, Stored& s) { return s.read(env, v); }
  static std::string_view pass(const Stored& s) { return s.view(); }
};
/// unsigned 32-bit number
template <>
struct Arg<std::uint32_t> {
  using Stored = std::uint32_t;
  static Result<Stored> from(napi_env env, napi_value v) { return uint32_argument(v, env); }
  static std::uint32_t pass(Stored s) { return s; }
};

/// the instance the call makes children from, held for the length of the call
template <class C>
struct Arg<ParentRef<C>> {
  using Stored = ParentRef<C>;
  static Result<Stored> from(napi_env env, napi_value v) { return take_parent_ref<C>(env, v); }
  static ParentRef<C>&& pass(Stored& s) { return std::move(s); }
};

/// borrowed instance: the domain value in place, for the call only
template <NativeClass C>
struct Arg<C&> {
  using Stored = Node<C>*;
  static Result<Stored> from(napi_env env, napi_value v) { return unwrap_borrowed<C>(env, v); }
  static C& pass(Stored s) { return s->value; }
};
template <NativeClass C>
struct Arg<const C&> : Arg<C&> {
  static const C& pass(Node<C>* s) { return s->value; }
};

// ---- Operation signatures ------------------------------------------------------------------------

/// What an operation looks like: a static function, a member function, or (for an instance member that a
/// class's own interface does not provide directly) a free function whose first parameter is the receiver.
template <class F, bool Instance>
struct Signature;
template <class R, class... P>
struct Signature<R (*)(P...), false> {
  using Return = R;
  using Params = std::tuple<P...>;
  using Receiver = void;
  static constexpr bool member = false;
};
template <class R, class Self, class... P>
struct Signature<R (*)(Self, P...), true> {
  using Return = R;
  using Params = std::tuple<P...>;
  using Receiver = std::remove_cvref_t<Self>;
  static constexpr bool member = false;
};
template <class R, class C, class... P, bool Instance>
struct Signature<R (C::*)(P...), Instance> {
  using Return = R;
  using Params = std::tuple<P...>;
  using Receiver = C;
  static constexpr bool member = true;
};
template <class R, class C, class... P, bool Instance>
struct Signature<R (C::*)(P...) const, Instance> : Signature<R (C::*)(P...), Instance> {};
template <class R, class C, class... P, bool Instance>
struct Signature<R (C::*)(P...) noexcept, Instance> : Signature<R (C::*)(P...), Instance> {};
template <class R, class C, class... P, bool Instance>
struct Signature<R (C::*)(P...) const noexcept, Instance> : Signature<R (C::*)(P...), Instance> {};
template <class R, class... P, bool Instance>
struct Signature<R (*)(P...) noexcept, Instance> : Signature<R (*)(P...), Instance> {};

/// The number of parameters of operation Fn, which is how many argument slots its entry fetches.
template <auto Fn, bool Instance>
inline constexpr std::size_t arity_of = std::tuple_size_v<typename Signature<decltype(Fn), Instance>::Params>;

namespace detail {

template <class Tuple>
struct StoredTuple;
template <class... P>
struct StoredTuple<std::tuple<P...>> {
  using type = std::tuple<std::optional<typename Arg<P>::Stored>...>;
};

/// Converts argv[I] into slot I, first to last; the first failure ends the conversion, and the
/// slots already filled are destroyed with the tuple (releasing any ParentRef taken so far).
template <class Params, std::size_t I = 0, class Stored>
Result<void> convert_arguments(napi_env env, napi_value* argv, Stored& stored) {
  if constexpr (I < std::tuple_size_v<Params>) {
    using P = std::tuple_element_t<I, Params>;
    if constexpr (requires(typename Arg<P>::Stored & slot) { Arg<P>::fill(env, argv[I], slot); }) {
      TRY_VOID(Arg<P>::fill(env, argv[I], std::get<I>(stored).emplace()));
    } else {
      auto converted = Arg<P>::from(env, argv[I]);
      if (!converted) return std::move(converted).error();
      std::get<I>(stored).emplace(*std::move(converted));
    }
    return convert_arguments<Params, I + 1>(env, argv, stored);
  } else {
    return {};
  }
}

/// The receiver kind: an operation of a domain class C gets the domain value of the instance; one
/// written for the binding (its first parameter a Node) gets the Node itself, parent included.
template <class Self>
struct Receiver {
  using Domain = Self;
  using Held = Node<Self>;
  static Self& pass(Held* node) { return node->value; }
};
template <class C, class P>
struct Receiver<Node<C, P>> {
  using Domain = C;
  using Held = Node<C, P>;
  static Held& pass(Held* node) { return *node; }
};
template <>
struct Receiver<void> {
  using Held = void;
};

template <auto Fn, bool Instance, class Self, class Stored, std::size_t... I>
decltype(auto) call(Self* self, Stored& stored, std::index_sequence<I...>) {
  using Sig = Signature<decltype(Fn), Instance>;
  using Params = typename Sig::Params;
  if constexpr (std::is_void_v<typename Sig::Receiver>) {
    return Fn(Arg<std::tuple_element_t<I, Params>>::pass(*std::get<I>(stored))...);
  } else if constexpr (Sig::member) {
    return (Receiver<typename Sig::Receiver>::pass(self).*
            Fn)(Arg<std::tuple_element_t<I, Params>>::pass(*std::get<I>(stored))...);
  } else {
    return Fn(Receiver<typename Sig::Receiver>::pass(self),
              Arg<std::tuple_element_t<I, Params>>::pass(*std::get<I>(stored))...);
  }
}

template <auto Fn, bool Instance>
Result<napi_value> run(napi_env env, napi_callback_info info) {
  using Sig = Signature<decltype(Fn), Instance>;
  using Params = typename Sig::Params;
  using Self = typename Sig::Receiver;
  constexpr std::size_t Slots = arity_of<Fn, Instance>;

  napi_value argv[Slots > 0 ? Slots : 1] = {};
  std::size_t argc = Slots;
  napi_value receiver = nullptr;
  const napi_status s = napi_get_cb_info(env, info, &argc, argv, &receiver, nullptr);
  if (s != napi_ok) return Error::from(s, "Failed to initialize napi function call.");

  typename Receiver<Self>::Held* self = nullptr;
  if constexpr (!std::is_void_v<Self>) {
    TRY(self, unwrap_receiver<typename Receiver<Self>::Domain>(env, receiver));
  }
  typename StoredTuple<Params>::type stored;
  TRY_VOID(convert_arguments<Params>(env, argv, stored));

  using R = typename Sig::Return;
  if constexpr (std::is_void_v<R>) {
    call<Fn, Instance>(self, stored, std::make_index_sequence<std::tuple_size_v<Params>>{});
    return undefined_result(env);
  } else {
    return to_js(env, call<Fn, Instance>(self, stored, std::make_index_sequence<std::tuple_size_v<Params>>{}));
  }
}

}  // namespace detail

/// The value of `result`, or null with its Error thrown.
inline napi_value returned(napi_env env, Result<napi_value>&& result) {
  if (result) return *result;
  throw_error(env, std::move(result).error());
  return nullptr;
}

/// The napi_callback of operation Fn.
template <auto Fn, bool Instance>
napi_value entry(napi_env env, napi_callback_info info) {
  return returned(env, guard([&] { return detail::run<Fn, Instance>(env, info); }));
}

/// The parent getter of class C (getProject(), …): the very instance the receiver was made from, read
/// from the receiver's private field (see Parent in node.h).
template <class C>
napi_value parent_entry(napi_env env, napi_callback_info info) {
  return returned(env, guard([&]() -> Result<napi_value> {
                    std::size_t argc = 0;
                    napi_value receiver = nullptr;
                    const napi_status s = napi_get_cb_info(env, info, &argc, nullptr, &receiver, nullptr);
                    if (s != napi_ok) return Error::from(s, "Failed to initialize napi function call.");
                    TRY_VOID(unwrap_receiver<C>(env, receiver));
                    return detail::parent_object(env, receiver);
                  }));
}

// ---- Member tables --------------------------------------------------------------------------------

template <auto Fn>
constexpr MemberRecord static_method(const char* name) {
  static_assert(std::is_void_v<typename Signature<decltype(Fn), false>::Receiver>, "static methods take no receiver");
  return {name, MemberKind::Method, true, &entry<Fn, false>};
}

template <auto Fn>
constexpr MemberRecord method(const char* name) {
  return {name, MemberKind::Method, false, &entry<Fn, true>};
}

template <auto Fn>
constexpr MemberRecord getter(const char* name) {
  static_assert(arity_of<Fn, true> == 0, "a getter takes no argument");
  return {name, MemberKind::Getter, false, &entry<Fn, true>};
}

template <class C>
constexpr MemberRecord parent_getter(const char* name) {
  static_assert(!std::is_void_v<ParentOf<C>>, "only a class made from a parent has a parent getter");
  return {name, MemberKind::Method, false, &parent_entry<C>};
}

/// Registers class C with its members in registration order; one static instance per class.
template <class C>
struct ClassDefinition {
  explicit ClassDefinition(std::initializer_list<MemberRecord> members) {
    register_class(ClassRecord{&class_id<C>, std::vector<MemberRecord>(members)});
  }
};

/// Registers an exported value built per environment.
struct ExportDefinition {
  ExportDefinition(const char* name, Result<napi_value> (*build)(napi_env)) { register_export({name, build}); }
};

}  // namespace tessaly::binding
