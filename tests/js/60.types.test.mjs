// The TypeScript declarations (index.d.ts): a strict-mode usage file compiles without errors, and
// every declared export and member exists at run time with the declared kind, and the other way round.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import tessaly from './support/load.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// The compiler's own script, run by this Node.js (node_modules/.bin/tsc is a shell script or a .cmd).
const tsc = path.join(root, 'node_modules', 'typescript', 'bin', 'tsc');
const missingTypeScript = existsSync(tsc) ? false : 'TypeScript is not installed (run npm ci)';

describe('index.d.ts', () => {
  it('compiles the usage files in strict mode', { skip: missingTypeScript }, () => {
    const result = spawnSync(
      process.execPath,
      [
        tsc,
        '--noEmit',
        '--strict',
        '--noUncheckedIndexedAccess',
        '--exactOptionalPropertyTypes',
        '--module',
        'nodenext',
        '--moduleResolution',
        'nodenext',
        '--target',
        'es2022',
        '--lib',
        'es2022',
        '--pretty',
        'false',
        'tests/types/usage.ts',
        'tests/types/usage-esm.mts',
      ],
      { cwd: root, encoding: 'utf8' },
    );
    assert.equal(result.error, undefined);
    assert.equal(result.status, 0, `tsc reported:\n${result.stdout}${result.stderr}`);
  });

  describe('agrees with the module', { skip: missingTypeScript }, () => {
    const ts = missingTypeScript ? null : createRequire(import.meta.url)(path.join(root, 'node_modules', 'typescript'));
    const declared = missingTypeScript ? null : readDeclarations(ts, path.join(root, 'index.d.ts'));

    it('declares exactly the exports', () => {
      const values = [...declared.classes.keys(), ...declared.constants.keys()].sort();
      assert.deepEqual(values, Object.keys(tessaly).sort());
    });

    it('declares every class member with its kind, static or not', () => {
      for (const [name, members] of declared.classes) {
        const Class = tessaly[name];
        assert.equal(typeof Class, 'function', name);
        assert.deepEqual(members.constructors, ['private'], `${name} has only a private constructor`);
        const inherent = ['length', 'name', 'prototype', 'arguments', 'caller'];
        const statics = Object.getOwnPropertyNames(Class).filter((m) => !inherent.includes(m));
        assert.deepEqual([...members.statics].sort(), statics.sort(), `static members of ${name}`);
        const instance = Object.getOwnPropertyNames(Class.prototype).filter((m) => m !== 'constructor');
        const declaredInstance = [...members.methods, ...members.getters];
        assert.deepEqual(declaredInstance.sort(), instance.sort(), `instance members of ${name}`);
        for (const method of members.methods) {
          const descriptor = Object.getOwnPropertyDescriptor(Class.prototype, method);
          assert.equal(typeof descriptor.value, 'function', `${name}#${method} is a method`);
        }
        for (const getter of members.getters) {
          const descriptor = Object.getOwnPropertyDescriptor(Class.prototype, getter);
          assert.equal(typeof descriptor.get, 'function', `${name}#${getter} is a getter`);
          assert.equal(descriptor.set, undefined, `${name}#${getter} has no setter`);
          assert.ok(members.readonly.has(getter), `${name}#${getter} is declared readonly`);
        }
      }
    });

    it('declares QualifierType with each member as its own literal value', () => {
      const members = declared.constants.get('QualifierType');
      assert.deepEqual(members, Object.entries(tessaly.QualifierType));
    });
  });
});

/** Reads the exported classes and constants of a declaration file with the TypeScript parser. */
function readDeclarations(ts, file) {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.ES2022, true);
  const classes = new Map();
  const constants = new Map();
  const modifiers = (node) => new Set((ts.getModifiers(node) ?? []).map((m) => m.kind));
  for (const statement of source.statements) {
    if (!modifiers(statement).has(ts.SyntaxKind.ExportKeyword)) continue;
    if (ts.isClassDeclaration(statement)) {
      const members = { constructors: [], statics: [], methods: [], getters: [], readonly: new Set() };
      for (const member of statement.members) {
        const flags = modifiers(member);
        if (ts.isConstructorDeclaration(member)) {
          members.constructors.push(flags.has(ts.SyntaxKind.PrivateKeyword) ? 'private' : 'public');
          continue;
        }
        const name = member.name.getText(source);
        if (flags.has(ts.SyntaxKind.StaticKeyword)) members.statics.push(name);
        else if (ts.isMethodDeclaration(member)) members.methods.push(name);
        else if (ts.isPropertyDeclaration(member) || ts.isGetAccessorDeclaration(member)) {
          members.getters.push(name);
          if (flags.has(ts.SyntaxKind.ReadonlyKeyword) || ts.isGetAccessorDeclaration(member)) {
            members.readonly.add(name);
          }
        }
      }
      classes.set(statement.name.text, members);
    } else if (ts.isVariableStatement(statement)) {
      for (const declaration of statement.declarationList.declarations) {
        const entries = declaration.type.members.map((member) => {
          assert.ok(modifiers(member).has(ts.SyntaxKind.ReadonlyKeyword), `${member.name.getText(source)} is readonly`);
          return [member.name.getText(source), member.type.literal.text];
        });
        constants.set(declaration.name.text, entries);
      }
    }
  }
  return { classes, constants };
}
