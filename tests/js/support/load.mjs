// The module under test, loaded through the package's own CommonJS entry.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const tessaly = require('../../../lib/index.cjs');

export default tessaly;
