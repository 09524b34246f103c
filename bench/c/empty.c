/*
 * The smallest Node-API addon: functions that do as little as a Node-API function can, as the floor
 * for the per-call overhead benchmark. Built by bench/overhead.mjs with the system C compiler.
 *
 *   empty()          returns undefined without a single Node-API call
 *   cbInfo(a)        napi_get_cb_info with one argument slot, returns undefined
 *   unwrapThis()     napi_get_cb_info + napi_unwrap of the receiver, returns undefined
 *   number()         napi_get_cb_info + napi_create_uint32
 *   make()           a new instance wrapping a native pointer (napi_new_instance + napi_wrap with a finalizer)
 *   object()         a new plain object (napi_create_object)
 */
#include <stdint.h>
#include <stdlib.h>

#include <node_api.h>

static napi_value empty(napi_env env, napi_callback_info info) {
  (void)env;
  (void)info;
  return NULL;
}

static napi_value cb_info(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  napi_value self;
  napi_get_cb_info(env, info, &argc, argv, &self, NULL);
  return NULL;
}

static napi_value unwrap_this(napi_env env, napi_callback_info info) {
  size_t argc = 0;
  napi_value self;
  void* native = NULL;
  napi_get_cb_info(env, info, &argc, NULL, &self, NULL);
  napi_unwrap(env, self, &native);
  return NULL;
}

static napi_value number(napi_env env, napi_callback_info info) {
  size_t argc = 0;
  napi_value self;
  napi_value result;
  napi_get_cb_info(env, info, &argc, NULL, &self, NULL);
  napi_create_uint32(env, 14, &result);
  return result;
}

static napi_value constructor(napi_env env, napi_callback_info info) {
  (void)env;
  (void)info;
  return NULL;
}

static void finalize(napi_env env, void* data, void* hint) {
  (void)env;
  (void)hint;
  free(data);
}

static napi_ref class_ref;

static napi_value make(napi_env env, napi_callback_info info) {
  (void)info;
  napi_value ctor;
  napi_value instance;
  napi_get_reference_value(env, class_ref, &ctor);
  napi_new_instance(env, ctor, 0, NULL, &instance);
  napi_wrap(env, instance, malloc(16), finalize, NULL, NULL);
  return instance;
}

static napi_value object(napi_env env, napi_callback_info info) {
  (void)info;
  napi_value result;
  napi_create_object(env, &result);
  return result;
}

static napi_value init(napi_env env, napi_value exports) {
  napi_property_descriptor members[] = {
      {"unwrapThis", NULL, unwrap_this, NULL, NULL, NULL, napi_writable | napi_enumerable | napi_configurable, NULL},
      {"number", NULL, number, NULL, NULL, NULL, napi_writable | napi_enumerable | napi_configurable, NULL},
      {"make", NULL, make, NULL, NULL, NULL, napi_static, NULL},
  };
  napi_value cls;
  napi_define_class(env, "Thing", NAPI_AUTO_LENGTH, constructor, NULL, 3, members, &cls);
  napi_create_reference(env, cls, 1, &class_ref);
  napi_set_named_property(env, exports, "Thing", cls);
  napi_value fn;
  napi_create_function(env, "empty", NAPI_AUTO_LENGTH, empty, NULL, &fn);
  napi_set_named_property(env, exports, "empty", fn);
  napi_create_function(env, "cbInfo", NAPI_AUTO_LENGTH, cb_info, NULL, &fn);
  napi_set_named_property(env, exports, "cbInfo", fn);
  napi_create_function(env, "object", NAPI_AUTO_LENGTH, object, NULL, &fn);
  napi_set_named_property(env, exports, "object", fn);
  return exports;
}

NAPI_MODULE_INIT() { return init(env, exports); }
