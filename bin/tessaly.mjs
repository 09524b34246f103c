#!/usr/bin/env node
// `tessaly scan|refs [folder]`: see `tessaly --help`.
import { main } from '../lib/cli/main.mjs';

// A reader that stops early (`tessaly refs | head`) is not an error.
process.stdout.on('error', (error) => {
  if (error.code !== 'EPIPE') throw error;
  process.exit(process.exitCode ?? 0);
});

process.exitCode = await main(process.argv.slice(2));
