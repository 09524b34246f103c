// A package registry on 127.0.0.1 for the packaging test (support/local_registry.mjs starts it): the
// verdaccio dev dependency with the configuration file given as the argument, listening on a port the
// system picks. Prints `port N` once it listens; stops when its standard input closes (its parent
// ended) or on SIGTERM.
import { runServer } from 'verdaccio';

const app = await runServer(process.argv[2]);
const server = app.listen(0, '127.0.0.1', () => {
  process.stdout.write(`port ${server.address().port}\n`);
});
const stop = () => server.close(() => process.exit(0));
process.on('SIGTERM', stop);
process.stdin.on('end', stop);
process.stdin.resume();
