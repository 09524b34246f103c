// Type declarations of the tessaly native module (CommonJS `require('tessaly')` and ES `import`).
//
// No class can be constructed with `new`: instances come from the static factories and from other
// instances' methods. File-system and content problems are never thrown (`create`/`from` give `null`,
// `findAll` leaves entries out); wrong arguments throw an `Error` whose `code` is a Node-API status name.

/** A parsed JSON or JSON5 value; object members come in ascending byte order of their keys. */
export type JsonValue = null | boolean | number | string | JsonValue[] | JsonObject;

/** A JSON object value. */
export interface JsonObject {
  [key: string]: JsonValue;
}

/** The qualifier kinds of resource directory names, each holding its own name. */
export declare const QualifierType: {
  readonly MCC: 'MCC';
  readonly MNC: 'MNC';
  readonly RegionCode: 'RegionCode';
  readonly Orientation: 'Orientation';
  readonly ScreenDensity: 'ScreenDensity';
  readonly ColorMode: 'ColorMode';
  readonly LanguageCode: 'LanguageCode';
  readonly DeviceType: 'DeviceType';
};

/** The name of a qualifier kind: one of the values of `QualifierType`. */
export type QualifierTypeName = (typeof QualifierType)[keyof typeof QualifierType];
/** Lets `QualifierType` name the type as well, as an enum would: `let kind: QualifierType`. */
export type QualifierType = QualifierTypeName;

/** One qualifier of a directory name, as `QualifierUtils.analyzeQualifier` reports it. */
export interface AnalyzedQualifier {
  qualifierType: QualifierTypeName;
  qualifierValue: string;
}

/** One qualifier of a directory name, as `ResourceDirectory#getQualifiers` reports it. */
export interface DirectoryQualifier {
  qualifier_type: QualifierTypeName;
  qualifier_value: string;
}

/** The names of the resource directories that carry no qualifiers. */
export type FixedResourceDirectoryName = 'base' | 'rawfile' | 'resfile';

/** A location: an absolute URL together with the local file-system path it denotes. Immutable. */
export declare class Uri {
  private constructor();
  /** The last segment of the URL path, still percent-encoded; "" for a path ending in "/". */
  static basename(uri: Uri): string;
  /** The parent folder of `uri`'s `fsPath`, as a file URL. */
  static dirname(uri: Uri): Uri;
  /** A file URL from an absolute path, else the parsed URL text, else "file:///". */
  static file(path: string): Uri;
  /** The parsed URL text, else "file:///". */
  static parse(value: string): Uri;
  /** The text after "#", or "". */
  readonly fragment: string;
  /** The local path the URL denotes, or "" when it denotes none. */
  readonly fsPath: string;
  /** The serialised host, or "". */
  readonly host: string;
  readonly password: string;
  readonly path: string;
  /** The explicit port, or 0 (which includes a default port given in the text). */
  readonly port: number;
  /** The text after "?" up to "#", or "". */
  readonly query: string;
  /** The scheme in lowercase, without ":". */
  readonly scheme: string;
  readonly username: string;
  /** Whether both denote the same local path or have the same text form. */
  isEqual(other: Uri): boolean;
  /** The whole serialised URL. */
  toString(): string;
}

/** The root object: names the workspace folder under which projects are looked for. */
export declare class ProjectDetector {
  private constructor();
  /** A detector for the workspace folder given as URI text (a plain path gives "file:///"). */
  static create(workspaceFolder: string): ProjectDetector;
  getWorkspaceFolder(): Uri;
}

/** A folder whose build-profile.json5 has an "app" object and a "modules" array. */
export declare class Project {
  private constructor();
  /** The project in the folder given as an absolute path or URI text, or `null`. */
  static create(detector: ProjectDetector, location: string): Project | null;
  /** Every project under the detector's workspace folder, in walk order. */
  static findAll(detector: ProjectDetector): Project[];
  /** Reads the project's build profile again; keeps the old one when the new one does not qualify. */
  static reload(project: Project): void;
  getBuildProfileContent(): string;
  getBuildProfileUri(): Uri;
  getParsedBuildProfile(): JsonObject;
  /** The very detector the project was made with. */
  getProjectDetector(): ProjectDetector;
  getUri(): Uri;
}

/** A module folder of a project, with a build-profile.json5 that has a "targets" array. */
export declare class Module {
  private constructor();
  /** The module in the folder given as an absolute path or URI text, or `null`. */
  static create(project: Project, location: string): Module | null;
  /** The modules the project's build profile lists, in its order. */
  static findAll(project: Project): Module[];
  /** Reads the module's build profile again; keeps the old one when the new one does not qualify. */
  static reload(module: Module): void;
  getBuildProfileContent(): string;
  getBuildProfileUri(): Uri;
  /** The "name" of the module's build profile, or "". */
  getModuleName(): string;
  getParsedBuildProfile(): JsonObject;
  /** The very project the module was made for. */
  getProject(): Project;
  getUri(): Uri;
}

/** One build target of a module. */
export declare class Product {
  private constructor();
  /** One product per element of the module's "targets" array, in its order. */
  static findAll(module: Module): Product[];
  /** The first target of this name in the module's current build profile, or `null`. */
  getCurrentTargetConfig(): JsonValue;
  /** The very module the product was made from. */
  getModule(): Module;
  getName(): string;
  /** The configured resource folders, or the conventional src/<target>/resources. */
  getResourceDirectories(): Uri[];
  /** The configured source roots, or the conventional src/<target>. */
  getSourceDirectories(): Uri[];
}

/** A resource root of a product. */
export declare class Resource {
  private constructor();
  /** A resource root for an existing folder given as an absolute path or URI text, or `null`. */
  static create(product: Product, location: string): Resource | null;
  /** The product's resource roots: the configured ones that exist, or the conventional one. */
  static findAll(product: Product): Resource[];
  /** The very product the resource root was made for. */
  getProduct(): Product;
  getUri(): Uri;
}

/** A directory inside a resource root: "base", "rawfile", "resfile" or a qualifier directory. */
export declare class ResourceDirectory {
  private constructor();
  /** The directory at an existing folder whose name qualifies, or `null`. */
  static create(resource: Resource, location: string): ResourceDirectory | null;
  /** The qualifying directories of the resource root, in listing order. */
  static findAll(resource: Resource): ResourceDirectory[];
  /** The fixed name itself, or the qualifiers of the name in order. */
  getQualifiers(): FixedResourceDirectoryName | DirectoryQualifier[];
  /** The very resource root the directory was made for. */
  getResource(): Resource;
  getUri(): Uri;
}

/** The "element" folder of a resource directory. */
export declare class ElementDirectory {
  private constructor();
  /** The element folder of the resource directory, or `null` when there is none. */
  static from(resourceDirectory: ResourceDirectory): ElementDirectory | null;
  /** The very resource directory passed to `from`. */
  getResourceDirectory(): ResourceDirectory;
  getUri(): Uri;
}

/** A ".json" file of an element directory, with its text as last read. */
export declare class ElementJsonFile {
  private constructor();
  /** The element file at a path or URI text ending in ".json" that names a regular file, or `null`. */
  static create(elementDirectory: ElementDirectory, path: string): ElementJsonFile | null;
  /** The regular ".json" files of the element directory, in listing order. */
  static findAll(elementDirectory: ElementDirectory): ElementJsonFile[];
  /** Reads the file's text again ("" when it cannot be read). */
  static reload(file: ElementJsonFile): void;
  getContent(): string;
  /** The very element directory the file was found in or made for. */
  getElementDirectory(): ElementDirectory;
  getUri(): Uri;
  /** The content parsed as JSON5; throws when it is not valid JSON5. */
  parse(): JsonValue;
}

/**
 * One named entry of an element file. Positions are offsets into the file's text counted in Unicode
 * code points (not UTF-16 units); [start, end) covers the whole string token, quotation marks included.
 */
export declare class ElementJsonFileReference {
  private constructor();
  /** The entries of the file, in document order. */
  static findAll(elementJsonFile: ElementJsonFile): ElementJsonFileReference[];
  /** The very element file passed to `findAll`. */
  getElementJsonFile(): ElementJsonFile;
  /** The element type without quotation marks, such as "string". */
  getElementType(): string;
  /** The element type's key token as written, quotation marks included. */
  getFullElementType(): string;
  getNameEnd(): number;
  getNameFullText(): string;
  getNameStart(): number;
  getNameText(): string;
  getValueEnd(): number;
  getValueFullText(): string;
  getValueStart(): number;
  getValueText(): string;
  /** "app.<type>.<name>" */
  toEtsFormat(): string;
  /** "$<type>:<name>" */
  toJsonFormat(): string;
}

/** The validators of qualifier values and the analysis of qualifier directory names. */
export declare class QualifierUtils {
  private constructor();
  /** The qualifiers of a directory name in order, or [] when the name is not a valid combination. */
  static analyzeQualifier(name: string): AnalyzedQualifier[];
  static isColorMode(value: string): boolean;
  static isDeviceType(value: string): boolean;
  static isLanguageCode(value: string): boolean;
  static isMcc(mcc: number): boolean;
  static isMccCode(value: string): boolean;
  /** Note the order: the network code first, the country code second. */
  static isMnc(mnc: number, mcc: number): boolean;
  static isMncCode(value: string, mcc: number): boolean;
  static isOrientation(value: string): boolean;
  static isRegionCode(value: string): boolean;
  static isScreenDensity(value: string): boolean;
}
