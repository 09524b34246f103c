// Walks a workspace from the detector down to every element entry, through the asynchronous calls, and
// prints each entry's position and its two reference forms.
// Run it with `node examples/walk.mjs [folder]` (default: the example workspace).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  ProjectDetector, Project, Module, Product, Resource, ResourceDirectory,
  ElementDirectory, ElementJsonFile, ElementJsonFileReference, Uri,
} from 'tessaly';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = path.resolve(process.argv[2] ?? path.join(here, 'workspace'));

const detector = ProjectDetector.create(Uri.file(folder).toString());
for (const project of await Project.findAllAsync(detector)) {
  for (const module of await Module.findAllAsync(project)) {
    for (const product of Product.findAll(module)) {
      for (const resource of await Resource.findAllAsync(product)) {
        for (const directory of await ResourceDirectory.findAllAsync(resource)) {
          const elements = await ElementDirectory.fromAsync(directory);
          if (elements === null) continue;
          for (const file of await ElementJsonFile.findAllAsync(elements)) {
            for (const ref of await ElementJsonFileReference.findAllAsync(file)) {
              const where = `${path.relative(folder, file.getUri().fsPath)}@${ref.getNameStart()}`;
              console.log(`${module.getModuleName()}/${product.getName()} ${where} ${ref.toEtsFormat()} ${ref.toJsonFormat()}`);
            }
          }
        }
      }
    }
  }
}
