// ES module entry: the same objects as the CommonJS entry.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const native = require('./index.cjs');

export default native;
export const {
  ProjectDetector,
  Project,
  Module,
  Product,
  Resource,
  ResourceDirectory,
  ElementDirectory,
  ElementJsonFile,
  ElementJsonFileReference,
  Uri,
  QualifierUtils,
  QualifierType,
} = native;
