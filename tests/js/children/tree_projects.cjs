// Every project below the workspace folder `ws`, as folder paths.
'use strict';
const { input, emit, run } = require('./runtime.cjs');
const { projectsOf } = require('./tree_walk.cjs');

run(async () => {
  emit(projectsOf(input.ws));
});
