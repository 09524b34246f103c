// Compiled with `tsc --noEmit --strict` by tests/js/60.types.test.mjs: every export used the way the
// README shows, plus the mistakes the declarations must reject (each marked @ts-expect-error, which
// is itself an error when the line compiles).
import {
  ElementDirectory,
  ElementJsonFile,
  ElementJsonFileReference,
  Module,
  Product,
  Project,
  ProjectDetector,
  QualifierType,
  QualifierUtils,
  Resource,
  ResourceDirectory,
  Uri,
} from 'tessaly';
import type {
  AnalyzedQualifier,
  DirectoryQualifier,
  FixedResourceDirectoryName,
  JsonObject,
  JsonValue,
  QualifierTypeName,
} from 'tessaly';

function describeUri(uri: Uri): string {
  const parts: string[] = [uri.scheme, uri.username, uri.password, uri.host, uri.path, uri.query, uri.fragment];
  const port: number = uri.port;
  const same: boolean = uri.isEqual(Uri.parse(uri.toString()));
  const parent: Uri = Uri.dirname(uri);
  const name: string = Uri.basename(uri);
  return `${parts.join('|')}:${port}:${same}:${parent.fsPath}:${name}:${uri.fsPath}`;
}

function qualifierText(directory: ResourceDirectory): string {
  const qualifiers = directory.getQualifiers();
  if (typeof qualifiers === 'string') {
    const fixed: FixedResourceDirectoryName = qualifiers;
    return fixed;
  }
  return qualifiers.map((q: DirectoryQualifier) => `${q.qualifier_type}=${q.qualifier_value}`).join(' ');
}

function targetNames(module: Module): string[] {
  const profile: JsonObject = module.getParsedBuildProfile();
  const targets: JsonValue | undefined = profile['targets'];
  if (!Array.isArray(targets)) return [];
  return targets.flatMap((target) =>
    target !== null && typeof target === 'object' && !Array.isArray(target) && typeof target['name'] === 'string'
      ? [target['name']]
      : [],
  );
}

export function walk(folder: string): string[] {
  const lines: string[] = [];
  const detector: ProjectDetector = ProjectDetector.create(Uri.file(folder).toString());
  lines.push(describeUri(detector.getWorkspaceFolder()));

  const single: Project | null = Project.create(detector, folder);
  if (single !== null) Project.reload(single);

  for (const project of Project.findAll(detector)) {
    const back: ProjectDetector = project.getProjectDetector();
    const profile: JsonObject = project.getParsedBuildProfile();
    lines.push(back.getWorkspaceFolder().fsPath, project.getBuildProfileContent(), project.getBuildProfileUri().fsPath);
    lines.push(String(Object.keys(profile).length), project.getUri().toString());

    const entry: Module | null = Module.create(project, `${project.getUri().fsPath}/entry`);
    if (entry) Module.reload(entry);

    for (const module of Module.findAll(project)) {
      lines.push(module.getModuleName(), module.getBuildProfileContent(), module.getBuildProfileUri().fsPath);
      lines.push(module.getProject().getUri().fsPath, module.getUri().fsPath, ...targetNames(module));

      for (const product of Product.findAll(module)) {
        const config: JsonValue = product.getCurrentTargetConfig();
        lines.push(product.getName(), JSON.stringify(config), product.getModule().getModuleName());
        lines.push(...product.getSourceDirectories().map((uri) => uri.fsPath));
        lines.push(...product.getResourceDirectories().map((uri) => uri.fsPath));

        const extra: Resource | null = Resource.create(product, `${module.getUri().fsPath}/res`);
        for (const resource of [...Resource.findAll(product), ...(extra ? [extra] : [])]) {
          lines.push(resource.getProduct().getName(), resource.getUri().fsPath);
          const base: ResourceDirectory | null = ResourceDirectory.create(resource, `${resource.getUri().fsPath}/base`);
          if (base) lines.push(qualifierText(base));

          for (const directory of ResourceDirectory.findAll(resource)) {
            lines.push(qualifierText(directory), directory.getResource().getUri().fsPath, directory.getUri().fsPath);
            const elements: ElementDirectory | null = ElementDirectory.from(directory);
            if (elements === null) continue;
            lines.push(elements.getResourceDirectory().getUri().fsPath, elements.getUri().fsPath);

            const stringsPath = `${elements.getUri().fsPath}/string.json`;
            const strings: ElementJsonFile | null = ElementJsonFile.create(elements, stringsPath);
            if (strings) ElementJsonFile.reload(strings);
            for (const file of ElementJsonFile.findAll(elements)) {
              const parsed: JsonValue = file.parse();
              lines.push(file.getContent(), file.getUri().fsPath, file.getElementDirectory().getUri().fsPath);
              lines.push(JSON.stringify(parsed));

              for (const ref of ElementJsonFileReference.findAll(file)) {
                const positions: number[] = [
                  ref.getNameStart(),
                  ref.getNameEnd(),
                  ref.getValueStart(),
                  ref.getValueEnd(),
                ];
                lines.push(ref.getElementJsonFile().getUri().fsPath, ref.getElementType(), ref.getFullElementType());
                lines.push(ref.getNameText(), ref.getNameFullText(), ref.getValueText(), ref.getValueFullText());
                lines.push(ref.toEtsFormat(), ref.toJsonFormat(), positions.join(','));
              }
            }
          }
        }
      }
    }
  }
  return lines;
}

/** The same walk through the asynchronous twins. */
export async function walkAsync(folder: string): Promise<string[]> {
  const lines: string[] = [];
  const detector = ProjectDetector.create(Uri.file(folder).toString());
  const single: Project | null = await Project.createAsync(detector, folder);
  if (single !== null) await Project.reloadAsync(single);
  for (const project of await Project.findAllAsync(detector)) {
    const again: Module | null = await Module.createAsync(project, project.getUri().fsPath);
    if (again !== null) await Module.reloadAsync(again);
    for (const module of await Module.findAllAsync(project))
      for (const product of Product.findAll(module))
        for (const resource of await Resource.findAllAsync(product))
          for (const directory of await ResourceDirectory.findAllAsync(resource)) {
            const elements: ElementDirectory | null = await ElementDirectory.fromAsync(directory);
            if (elements === null) continue;
            for (const file of await ElementJsonFile.findAllAsync(elements)) {
              await ElementJsonFile.reloadAsync(file);
              const same: ElementJsonFile | null = await ElementJsonFile.createAsync(elements, file.getUri().fsPath);
              lines.push(file.getContent(), same === null ? '' : same.getContent());
              for (const ref of await ElementJsonFileReference.findAllAsync(file)) lines.push(ref.toEtsFormat());
            }
          }
  }
  return lines;
}

export function qualifiers(name: string): QualifierTypeName[] {
  const analysed: AnalyzedQualifier[] = QualifierUtils.analyzeQualifier(name);
  const checks: boolean[] = [
    QualifierUtils.isColorMode('dark'),
    QualifierUtils.isDeviceType('phone'),
    QualifierUtils.isLanguageCode('zh'),
    QualifierUtils.isMcc(460),
    QualifierUtils.isMccCode('mcc460'),
    QualifierUtils.isMnc(0, 460),
    QualifierUtils.isMncCode('mnc00', 460),
    QualifierUtils.isOrientation('vertical'),
    QualifierUtils.isRegionCode('CN'),
    QualifierUtils.isScreenDensity('xxldpi'),
  ];
  const kinds: QualifierType[] = [
    QualifierType.MCC,
    QualifierType.MNC,
    QualifierType.RegionCode,
    QualifierType.Orientation,
    QualifierType.ScreenDensity,
    QualifierType.ColorMode,
    QualifierType.LanguageCode,
    QualifierType.DeviceType,
  ];
  const literal: 'ScreenDensity' = QualifierType.ScreenDensity;
  return checks.every(Boolean) ? analysed.map((q) => q.qualifierType) : [...kinds, literal];
}

export function mistakes(project: Project, directory: ResourceDirectory, uri: Uri): void {
  // @ts-expect-error: no class has a public constructor
  new Uri();
  // @ts-expect-error: no class has a public constructor
  new Project();
  // @ts-expect-error: Uri getters are read-only
  uri.fsPath = '/elsewhere';
  // @ts-expect-error: create may give null
  Project.create(project.getProjectDetector(), '/ws').getUri();
  // @ts-expect-error: from may give null
  ElementDirectory.from(directory).getUri();
  // @ts-expect-error: a location is text, not a Uri
  Module.create(project, uri);
  // @ts-expect-error: products come only from findAll
  Product.create(project, '/ws');
  // @ts-expect-error: a twin gives a promise, not the projects themselves
  const projects: Project[] = Project.findAllAsync(project.getProjectDetector());
  // @ts-expect-error: createAsync may give null
  void Project.createAsync(project.getProjectDetector(), '/ws').then((p) => p.getUri());
  // @ts-expect-error: the network code is a number
  QualifierUtils.isMnc('00', 460);
  // @ts-expect-error: each member holds its own name
  const wrong: 'MNC' = QualifierType.MCC;
  // @ts-expect-error: the analysis names its members in camel case
  const renamed: DirectoryQualifier = QualifierUtils.analyzeQualifier('zh_CN')[0]!;
  // @ts-expect-error: getQualifiers gives a fixed name or a list, never another text
  const fixed: 'element' = directory.getQualifiers();
  // @ts-expect-error: the kinds are closed
  const kind: QualifierTypeName = 'Language';
  void [wrong, renamed, fixed, kind];
}
