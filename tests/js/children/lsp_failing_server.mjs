// The language server with a worker module that fails: `node lsp_failing_server.mjs N` serves on stdin
// and stdout as `tessaly lsp --stdio` does, but the first N worker threads it starts throw as soon as
// they are asked to read the workspace, so that the server's restart path runs. Later workers are the
// server's own.
import { startServer } from '../../../lib/lsp/server.mjs';

// Worker threads start with a copy of this environment: the count reaches lsp_failing_worker.mjs so.
process.env.LSP_FAILING_WORKERS = String(Number.parseInt(process.argv[2] ?? '0', 10) || 0);
startServer({ workerUrl: new URL('./lsp_failing_worker.mjs', import.meta.url) });
