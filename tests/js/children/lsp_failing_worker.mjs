// The worker module of lsp_failing_server.mjs: worker number n < LSP_FAILING_WORKERS throws once it is
// sent its first message (the server's init); any other one runs the server's own worker module, which
// then receives the messages that were held for it.
import { parentPort, workerData } from 'node:worker_threads';

const failures = Number.parseInt(process.env.LSP_FAILING_WORKERS ?? '0', 10) || 0;

if (workerData.number < failures) {
  parentPort.once('message', () => {
    // Thrown outside any handler's guard: an uncaught error ends this thread.
    setImmediate(() => {
      throw new Error(`worker ${workerData.number} fails as the test asked`);
    });
  });
} else {
  await import('../../../lib/lsp/worker.mjs');
}
