'use strict';
// How a child instance holds its parent: link(child, parent) gives the new child a private field that
// holds its parent's instance, and parentOf(child) reads it (the parent getters: getProject(), …). The
// loader (index.cjs) gives both functions to the native module once, when it loads it; the module links
// every child it wraps before it hands the child out (see Node in src/binding/node.h).
//
// So the engine itself sees the edge from child to parent: a child keeps its whole ancestry alive, and a
// chain that nobody holds any more goes in one collection. A private field is not a property: nothing
// a caller can list, read or replace. The base class's constructor returns the object it is given, so
// the derived class defines its field on that very object.

class Base {
  constructor(object) {
    return object;
  }
}

class Link extends Base {
  #parent;

  constructor(object, parent) {
    super(object);
    this.#parent = parent;
  }

  static parentOf(object) {
    return object.#parent;
  }
}

function link(object, parent) {
  new Link(object, parent);
}

const parentOf = Link.parentOf;

module.exports = { link, parentOf };
