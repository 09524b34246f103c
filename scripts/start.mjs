// `npm start`: scans the example workspace shipped with the package and prints it as a tree.
import { fileURLToPath } from 'node:url';
import { main } from '../lib/cli/main.mjs';

const workspace = fileURLToPath(new URL('../examples/workspace', import.meta.url));
process.exitCode = await main(['scan', workspace, ...process.argv.slice(2)]);
