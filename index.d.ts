// Type declarations of the tessaly native module (CommonJS `require('tessaly')` and ES `import`).
//
// No class can be constructed with `new`: instances come from the static factories and from other
// instances' methods. File-system and content problems are never thrown (`create`/`from` give `null`,
// `findAll` leaves entries out); wrong arguments throw an `Error` whose `code` is a Node-API status name.
//
// Every call that reads the disk has an asynchronous twin (`findAllAsync`, `createAsync`, `fromAsync`,
// `reloadAsync`) with the same arguments. Its work runs on the libuv thread pool, so the JavaScript thread
// stays free; it resolves to exactly what the synchronous call returns, and rejects only for the wrong
// arguments the synchronous call throws for, with the same `Error` (same `code`, same message). What a twin
// reads from its parent (the project's modules, the module's targets, the file's content) is the parent's
// state when the call was made: a reload of the parent while the work runs does not change the result.

/** A parsed JSON or JSON5 value; object members come in ascending byte order of their keys. */
export type JsonValue = null | boolean | number | string | JsonValue[] | JsonObject;

/** A JSON object value. */
export interface JsonObject {
  /** A member's value, by its key. */
  [key: string]: JsonValue;
}

/** The qualifier kinds of resource directory names, each holding its own name. */
export declare const QualifierType: {
  /** Mobile country code, written "mcc" and digits. */
  readonly MCC: 'MCC';
  /** Mobile network code, written "mnc" and digits, after an MCC. */
  readonly MNC: 'MNC';
  /** Region (country) code in uppercase, such as "CN". */
  readonly RegionCode: 'RegionCode';
  /** Screen orientation. */
  readonly Orientation: 'Orientation';
  /** Screen density class. */
  readonly ScreenDensity: 'ScreenDensity';
  /** Light or dark colour mode. */
  readonly ColorMode: 'ColorMode';
  /** Language code, such as "zh" or "en". */
  readonly LanguageCode: 'LanguageCode';
  /** Device type. */
  readonly DeviceType: 'DeviceType';
};

/** The name of a qualifier kind: one of the values of `QualifierType`. */
export type QualifierTypeName = (typeof QualifierType)[keyof typeof QualifierType];
/** Lets `QualifierType` name the type as well, as an enum would: `let kind: QualifierType`. */
export type QualifierType = QualifierTypeName;

/** One qualifier of a directory name, as `QualifierUtils.analyzeQualifier` reports it. */
export interface AnalyzedQualifier {
  /** The kind of the qualifier. */
  qualifierType: QualifierTypeName;
  /** The qualifier as written in the directory name, such as "en" or "mcc460". */
  qualifierValue: string;
}

/** One qualifier of a directory name, as `ResourceDirectory#getQualifiers` reports it. */
export interface DirectoryQualifier {
  /** The kind of the qualifier. */
  qualifier_type: QualifierTypeName;
  /** The qualifier as written in the directory name, such as "en" or "mcc460". */
  qualifier_value: string;
}

/** The names of the resource directories that carry no qualifiers. */
export type FixedResourceDirectoryName = 'base' | 'rawfile' | 'resfile';

/**
 * A location: an absolute URL together with the local file-system path it denotes. Immutable.
 * Paths are read and written as the system the module runs on writes them: on Windows `\` and `/` both
 * separate names, `Uri.file('C:\\ws\\app')` is `file:///C:/ws/app` and `Uri.file('\\\\srv\\share\\x')` is
 * `file://srv/share/x`, and `fsPath` gives them back with `\` (`C:\ws\app`, `\\srv\share\x`).
 */
export declare class Uri {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** The last segment of the URL path, still percent-encoded; "" for a path ending in "/". */
  static basename(uri: Uri): string;
  /** The parent folder of `uri`'s `fsPath`, as a file URL; a root (`/`, `C:\`, `\\srv\share`) is its own. */
  static dirname(uri: Uri): Uri;
  /**
   * A file URL from an absolute path, else the parsed URL text, else "file:///". Each name is
   * percent-encoded; empty and "." names are dropped (a trailing separator too). Absolute paths: on Linux
   * those beginning with `/` (`..` kept); on Windows a drive path (`C:\ws`, the letter's case kept, `C:`
   * alone being the drive's root), a share (`\\srv\share`, also `\\?\UNC\srv\share`), `\\?\C:\ws`
   * and a path rooted at `\` (`file:///ws`, no drive named); `..` removes the name before it there.
   */
  static file(path: string): Uri;
  /**
   * The parsed URL text, else "file:///". Never read as a path, on any system: `Uri.parse('C:\\ws')` is
   * the URL `c:\ws` of the scheme "c" (no local path), and `Uri.parse('C:/ws')` has the path `/ws`.
   */
  static parse(value: string): Uri;
  /** The text after "#", or "". */
  readonly fragment: string;
  /**
   * The local path the URL denotes, or "" when it denotes none: the path of a URL without a host (or
   * with "localhost"), of any scheme. On Windows written with `\`: `file:///C:/x` gives `C:\x`,
   * `file:///C:` gives `C:\`, a file URL with a host gives the share path `\\host\...`, and a path
   * without a drive (`file:///ws`) gives `\ws`, rooted at the current drive.
   */
  readonly fsPath: string;
  /** The serialised host, or "". */
  readonly host: string;
  /** The password of the URL's user information, or "". */
  readonly password: string;
  /** The URL path, percent-encoded, beginning with "/" for a file URL. */
  readonly path: string;
  /** The explicit port, or 0 (which includes a default port given in the text). */
  readonly port: number;
  /** The text after "?" up to "#", or "". */
  readonly query: string;
  /** The scheme in lowercase, without ":". */
  readonly scheme: string;
  /** The user name of the URL's user information, or "". */
  readonly username: string;
  /**
   * Whether both denote the same local path (the same root, then the same names without empty and "."
   * ones; on Windows drive letters and share names in any case, `\` and `/` alike) or have the same
   * text form.
   */
  isEqual(other: Uri): boolean;
  /** The whole serialised URL. */
  toString(): string;
}

/** The root object: names the workspace folder under which projects are looked for. */
export declare class ProjectDetector {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /**
   * A detector for the workspace folder given as URI text, read by `Uri.parse`: a plain path gives
   * "file:///", and `create('C:\\ws')` is the URL `c:\ws` on every system. Pass
   * `Uri.file(path).toString()` for a path.
   */
  static create(workspaceFolder: string): ProjectDetector;
  /** The workspace folder given to `create`, as a new `Uri`. */
  getWorkspaceFolder(): Uri;
}

/** A folder whose build-profile.json5 has an "app" object and a "modules" array. */
export declare class Project {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /**
   * The project in the folder given as an absolute path or URI text, or `null` when the folder does not
   * exist or its build-profile.json5 is missing, unreadable, not JSON5 or has no "app" object and
   * "modules" array.
   */
  static create(detector: ProjectDetector, location: string): Project | null;
  /** `create` on the thread pool: resolves to the project, or `null`. */
  static createAsync(detector: ProjectDetector, location: string): Promise<Project | null>;
  /**
   * Every project under the detector's workspace folder, in walk order (pre-order, each folder's entries
   * in the order the system lists them); folders named node_modules or oh_modules and names beginning
   * with "." are skipped. `[]` when there is none or the folder does not exist. Links below the
   * workspace folder (symbolic links; on Windows junctions too) are never followed; the workspace folder
   * itself may be one. On Windows folders of any depth are walked (paths beyond `MAX_PATH` included).
   */
  static findAll(detector: ProjectDetector): Project[];
  /**
   * `findAll` on the thread pool, the folders listed by several threads at once: resolves to the same
   * projects in the same order. Threads: at most `UV_THREADPOOL_SIZE` when the environment sets it (a
   * whole number from 1 on), else the number of processors, and never more than 8, the pool's thread
   * among them; read at the first walk. With 1 the walk is `findAll`'s, on the pool's thread alone.
   */
  static findAllAsync(detector: ProjectDetector): Promise<Project[]>;
  /**
   * Reads the project's build profile again; keeps the old one when the new one does not qualify. Of
   * overlapping reloads of one project (`reload` and `reloadAsync`), the latest begun wins: what a reload
   * read is taken only when no reload begun after it has been taken already, so the project never goes
   * back to an older read. `reload` is always the latest begun, so a profile that qualifies is always
   * taken. A profile that does not qualify is not taken and holds no earlier `reloadAsync` back: what
   * that one read, when it completes, is still newer than what the project shows.
   */
  static reload(project: Project): void;
  /**
   * `reload` on the thread pool, begun when called: resolves with `undefined` once the project shows what
   * was read, or, when a reload begun later has been taken first (the latest begun wins), with
   * `undefined` as well, the project left as that one made it.
   */
  static reloadAsync(project: Project): Promise<void>;
  /** The text of build-profile.json5 as last read, comments and layout kept. */
  getBuildProfileContent(): string;
  /** The project folder joined with "build-profile.json5". */
  getBuildProfileUri(): Uri;
  /** A fresh copy of the parsed build profile: always an object, members in byte order of their keys. */
  getParsedBuildProfile(): JsonObject;
  /** The very detector the project was made with. */
  getProjectDetector(): ProjectDetector;
  /** The project folder, as a new `Uri`. */
  getUri(): Uri;
}

/** A module folder of a project, with a build-profile.json5 that has a "targets" array. */
export declare class Module {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /**
   * The module in the folder given as an absolute path or URI text, or `null` when its
   * build-profile.json5 is missing, unreadable, not JSON5 or has no "targets" array.
   */
  static create(project: Project, location: string): Module | null;
  /** `create` on the thread pool: resolves to the module, or `null`. */
  static createAsync(project: Project, location: string): Promise<Module | null>;
  /**
   * The modules the project's build profile lists under "modules", in its order; entries whose folder
   * holds no module build profile are left out. `[]` when none qualifies.
   */
  static findAll(project: Project): Module[];
  /** `findAll` on the thread pool, from the project's build profile as it was when called. */
  static findAllAsync(project: Project): Promise<Module[]>;
  /**
   * Reads the module's build profile again; keeps the old one when the new one does not qualify. Of
   * overlapping reloads of one module (`reload` and `reloadAsync`), the latest begun wins: what a reload
   * read is taken only when no reload begun after it has been taken already, so the module never goes
   * back to an older read. `reload` is always the latest begun, so a profile that qualifies is always
   * taken. A profile that does not qualify is not taken and holds no earlier `reloadAsync` back: what
   * that one read, when it completes, is still newer than what the module shows.
   */
  static reload(module: Module): void;
  /**
   * `reload` on the thread pool, begun when called: resolves with `undefined` once the module shows what
   * was read, or, when a reload begun later has been taken first (the latest begun wins), with
   * `undefined` as well, the module left as that one made it.
   */
  static reloadAsync(module: Module): Promise<void>;
  /** The text of the module's build-profile.json5 as last read, comments and layout kept. */
  getBuildProfileContent(): string;
  /** The module folder joined with "build-profile.json5". */
  getBuildProfileUri(): Uri;
  /** The "name" of the module's build profile as read when the module was made, or "". */
  getModuleName(): string;
  /** A fresh copy of the parsed build profile: always an object with a "targets" array. */
  getParsedBuildProfile(): JsonObject;
  /** The very project the module was made for. */
  getProject(): Project;
  /** The module folder, as a new `Uri`. */
  getUri(): Uri;
}

/** One build target of a module. */
export declare class Product {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** One product per element of the module's "targets" array, in its order; `[]` for an empty array. */
  static findAll(module: Module): Product[];
  /** A copy of the first target of this name in the module's current build profile, or `null`. */
  getCurrentTargetConfig(): JsonValue;
  /** The very module the product was made from. */
  getModule(): Module;
  /** The target's "name", or "" when it has no string name. */
  getName(): string;
  /**
   * The configured resource folders, or the conventional src/<target>/resources; `[]` when the target
   * is no longer in the module's build profile.
   */
  getResourceDirectories(): Uri[];
  /**
   * The configured source roots, or the conventional src/<target>; `[]` when the target is no longer in
   * the module's build profile.
   */
  getSourceDirectories(): Uri[];
}

/** A resource root of a product. */
export declare class Resource {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** A resource root for an existing folder given as an absolute path or URI text, or `null`. */
  static create(product: Product, location: string): Resource | null;
  /** The product's resource roots that exist as folders, in the order of `getResourceDirectories`; may be `[]`. */
  static findAll(product: Product): Resource[];
  /** `findAll` on the thread pool, from the product's module as it was when called. */
  static findAllAsync(product: Product): Promise<Resource[]>;
  /** The very product the resource root was made for. */
  getProduct(): Product;
  /** The resource root folder, as a new `Uri`. */
  getUri(): Uri;
}

/** A directory inside a resource root: "base", "rawfile", "resfile" or a qualifier directory. */
export declare class ResourceDirectory {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** The directory at an existing folder whose name qualifies, or `null`. */
  static create(resource: Resource, location: string): ResourceDirectory | null;
  /** The qualifying directories of the resource root, in listing order; `[]` when there is none. */
  static findAll(resource: Resource): ResourceDirectory[];
  /** `findAll` on the thread pool. */
  static findAllAsync(resource: Resource): Promise<ResourceDirectory[]>;
  /** The fixed name itself, or the qualifiers of the name in order. */
  getQualifiers(): FixedResourceDirectoryName | DirectoryQualifier[];
  /** The very resource root the directory was made for. */
  getResource(): Resource;
  /** The directory, as a new `Uri`. */
  getUri(): Uri;
}

/** The "element" folder of a resource directory. */
export declare class ElementDirectory {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** The element folder of the resource directory, or `null` when there is none. */
  static from(resourceDirectory: ResourceDirectory): ElementDirectory | null;
  /** `from` on the thread pool: resolves to the element folder, or `null`. */
  static fromAsync(resourceDirectory: ResourceDirectory): Promise<ElementDirectory | null>;
  /** The very resource directory passed to `from`. */
  getResourceDirectory(): ResourceDirectory;
  /** The element folder, as a new `Uri`. */
  getUri(): Uri;
}

/** A ".json" file of an element directory, with its text as last read. */
export declare class ElementJsonFile {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** The element file at a path or URI text ending in ".json" that names a regular file, or `null`. */
  static create(elementDirectory: ElementDirectory, path: string): ElementJsonFile | null;
  /** `create` on the thread pool: resolves to the file, or `null`. */
  static createAsync(elementDirectory: ElementDirectory, path: string): Promise<ElementJsonFile | null>;
  /** The regular ".json" files of the element directory, in listing order; `[]` when there is none. */
  static findAll(elementDirectory: ElementDirectory): ElementJsonFile[];
  /** `findAll` on the thread pool. */
  static findAllAsync(elementDirectory: ElementDirectory): Promise<ElementJsonFile[]>;
  /**
   * Reads the file's text again ("" when it cannot be read). Of overlapping reloads of one file (`reload`
   * and `reloadAsync`), the latest begun wins: the text a reload read is taken only when no reload begun
   * after it has been taken already, so the file never goes back to an older text. `reload` is always the
   * latest begun, so its text is always taken.
   */
  static reload(file: ElementJsonFile): void;
  /**
   * `reload` on the thread pool, begun when called: resolves with `undefined` once the file shows the
   * text read, or, when a reload begun later has been taken first (the latest begun wins), with
   * `undefined` as well, the file left as that one made it.
   */
  static reloadAsync(file: ElementJsonFile): Promise<void>;
  /** The file's text as last read; "" when it could not be read as UTF-8. */
  getContent(): string;
  /** The very element directory the file was found in or made for. */
  getElementDirectory(): ElementDirectory;
  /** The file, as a new `Uri`. */
  getUri(): Uri;
  /** The content parsed as JSON5; throws when it is not valid JSON5. */
  parse(): JsonValue;
}

/**
 * One named entry of an element file. Positions are offsets into the file's text counted in Unicode
 * code points (not UTF-16 units); [start, end) covers the whole string token, quotation marks included.
 * The JavaScript string offset of a position `n` in `text = file.getContent()` is
 * `[...text].slice(0, n).join('').length` (the two differ only after characters beyond U+FFFF).
 */
export declare class ElementJsonFileReference {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /**
   * The entries of the file, in document order: every object with a string "name" and a string "value"
   * inside an array member of a top-level object. A file with syntax errors still gives the entries
   * that can be read; `[]` when there is none.
   */
  static findAll(elementJsonFile: ElementJsonFile): ElementJsonFileReference[];
  /**
   * `findAll` with the search on the thread pool, over the file's content as it was when called (a
   * reload meanwhile does not change the result); many calls at once run in parallel, except that the
   * tree parses of files with syntax errors share a budget of 1 GiB in the process: a large one waits
   * until those running leave room for it (the entries are the same).
   */
  static findAllAsync(elementJsonFile: ElementJsonFile): Promise<ElementJsonFileReference[]>;
  /** The very element file passed to `findAll`. */
  getElementJsonFile(): ElementJsonFile;
  /** The element type without quotation marks, such as "string". */
  getElementType(): string;
  /** The element type's key token as written, quotation marks included. */
  getFullElementType(): string;
  /** The code-point position just after the name token's closing quotation mark. */
  getNameEnd(): number;
  /** The name's string token as written: quotation marks included, escapes not decoded. */
  getNameFullText(): string;
  /** The code-point position of the name token's opening quotation mark. */
  getNameStart(): number;
  /** The name without its quotation marks, escapes not decoded. */
  getNameText(): string;
  /** The code-point position just after the value token's closing quotation mark. */
  getValueEnd(): number;
  /** The value's string token as written: quotation marks included, escapes not decoded. */
  getValueFullText(): string;
  /** The code-point position of the value token's opening quotation mark. */
  getValueStart(): number;
  /** The value without its quotation marks, escapes not decoded. */
  getValueText(): string;
  /** "app.<type>.<name>" */
  toEtsFormat(): string;
  /** "$<type>:<name>" */
  toJsonFormat(): string;
}

/** The validators of qualifier values and the analysis of qualifier directory names. */
export declare class QualifierUtils {
  /** Not callable: instances come from the static methods. */
  private constructor();
  /** The qualifiers of a directory name in order, or [] when the name is not a valid combination. */
  static analyzeQualifier(name: string): AnalyzedQualifier[];
  /** Whether the text is a colour mode ("dark", "light"), in any letter case. */
  static isColorMode(value: string): boolean;
  /** Whether the text is a device type, in any letter case. */
  static isDeviceType(value: string): boolean;
  /** Whether the text is a two-letter language code, in any letter case ("zh", "EN"). */
  static isLanguageCode(value: string): boolean;
  /** Whether the number is a mobile country code. */
  static isMcc(mcc: number): boolean;
  /** Whether the text is "mcc" and a mobile country code ("mcc460"), "mcc" in lowercase. */
  static isMccCode(value: string): boolean;
  /** Whether the pair is a known network of the country. Note the order: the network code first, the country code second. */
  static isMnc(mnc: number, mcc: number): boolean;
  /** Whether the text is "mnc" and a network code of the country `mcc` ("mnc00"), "mnc" in lowercase. */
  static isMncCode(value: string, mcc: number): boolean;
  /** Whether the text is a screen orientation ("vertical", "horizontal"), in any letter case. */
  static isOrientation(value: string): boolean;
  /** Whether the text is a region code, exactly: uppercase ("CN", "US"). */
  static isRegionCode(value: string): boolean;
  /** Whether the text is a screen density class ("sdpi", "ldpi", "xldpi", ...), in any letter case. */
  static isScreenDensity(value: string): boolean;
}
