// JSON values made while setters inherited from Object.prototype and Array.prototype run: what each
// setter saw and what the conversion gave (its shape, or the error it threw), for the projects in
// `input.apps`: [0] the profile the scenarios use, [1] one whose profile holds "trigger", the others
// profiles that are converted once more from inside the trigger's setter (where the conversion cannot
// use the JavaScript function that is already running) and compared with their usual conversion.
'use strict';
const { tessaly, input, emit, run } = require('./runtime.cjs');
const { shape } = require('../support/json_shape.cjs');

run(async () => {
  const t = tessaly;
  const [subject, trigger, ...others] = input.apps.map((app) => t.Project.create(t.ProjectDetector.create('file:///'), app));
  const outcome = (holder = subject) => {
    try {
      return shape(holder.getParsedBuildProfile());
    } catch (error) {
      return [error.constructor.name, String(error.code), error.message];
    }
  };
  const own = (object, key, value) =>
    Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
  // Lists the hooks on Array.prototype cannot reach while they are installed: objects without a
  // prototype, made arrays once the hooks are gone.
  const list = () => ({ __proto__: null, length: 0 });
  const add = (to, item) => { to[to.length++] = item; };
  const asArray = (from) => Array.from({ length: from.length }, (_, i) => from[i]);
  let installed = list();
  const hook = (proto, key, descriptor) => {
    Object.defineProperty(proto, key, { configurable: true, ...descriptor });
    add(installed, { proto, key });
  };
  const unhook = () => {
    for (let i = 0; i < installed.length; i++) delete installed[i].proto[installed[i].key];
    installed = list();
  };
  const thrown = new RangeError('from a setter');
  const built = process.env.TESSALY_NATIVE_PATH ||
    require('node:path').join(require('node:path').dirname(process.env.TESSALY_ENTRY), '..', 'build', 'Release', 'tessaly.node');
  let again = null;
  const scenarios = {
    // The setter sees the finished value and the members set before it; it defines the member itself.
    setterDefines: (seen) => hook(Object.prototype, 'go', {
      set(value) { add(seen, [shape(value), Object.keys(this)]); own(this, 'go', value); },
    }),
    // The setter keeps the value to itself: the member is missing.
    setterKeeps: (seen) => hook(Object.prototype, 'z', { set(value) { add(seen, shape(value)); } }),
    readOnly: () => hook(Object.prototype, 'ro', { value: 'inherited', writable: false }),
    getterOnly: () => hook(Object.prototype, 'go', { get() { return 'inherited'; } }),
    // An index setter runs on an array that already has its whole length.
    indexSetter: (seen) => hook(Array.prototype, '1', { set(value) { add(seen, [shape(value), this.length]); } }),
    readOnlyIndex: () => hook(Array.prototype, '0', { value: 'inherited', writable: false }),
    notExtensible: () => hook(Object.prototype, 'A', { set(value) { own(this, 'A', value); Object.preventExtensions(this); } }),
    // Without a "__proto__" member after it, the later members are left out without an error.
    notExtensibleLate: () => hook(Object.prototype, 'go', { set(value) { own(this, 'go', value); Object.preventExtensions(this); } }),
    throws: () => hook(Object.prototype, 'go', { set() { throw thrown; } }),
    // The same value converted again from inside the conversion (once: the inner one meets the setter too).
    nested: (seen) => {
      let entered = false;
      hook(Object.prototype, 'A', {
        set(value) {
          own(this, 'A', value);
          if (entered) return;
          entered = true;
          add(seen, outcome());
        },
      });
    },
    // The module set up once more in this environment from inside the conversion.
    setUpAgain: (seen) => hook(Object.prototype, 'A', {
      set(value) {
        own(this, 'A', value);
        const holder = { exports: {} };
        process.dlopen(holder, built);
        again ??= holder.exports;
        add(seen, 'set up again');
      },
    }),
  };
  const results = {};
  for (const [name, install] of Object.entries(scenarios)) {
    const seen = list();
    install(seen);
    const result = outcome();
    unhook();
    results[name] = { seen: asArray(seen), result, after: outcome() };
  }
  // The very exception the setter threw reaches the caller.
  scenarios.throws(list());
  try {
    subject.getParsedBuildProfile();
  } catch (error) {
    results.throws.same = error === thrown;
  }
  unhook();
  // Through the module set up again too.
  const renewed = again.Project.create(again.ProjectDetector.create('file:///'), input.apps[0]);
  results.renewed = { result: outcome(renewed), after: outcome() };

  // Usual and direct conversions of the other profiles, the direct ones from inside the trigger's setter.
  const direct = list();
  hook(Object.prototype, 'trigger', {
    set(value) {
      own(this, 'trigger', value);
      for (const holder of others) add(direct, outcome(holder));
    },
  });
  const triggered = outcome(trigger);
  unhook();
  const usual = others.map((holder) => outcome(holder));
  emit({ results, triggered, direct: asArray(direct), usual });
});
