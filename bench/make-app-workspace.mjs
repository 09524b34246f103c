// Writes a workspace of application projects shaped like real ones, with a known set of real mistakes
// planted at seeded places: the ground truth against which `tessaly check` is measured
// (bench/check_findings.mjs). The same options give the same bytes. Plain Node.js, no dependencies.
//
//   node bench/make-app-workspace.mjs OUT_DIR [--apps N] [--modules N] [--languages N] [--seed N]
//        [--force] [--quiet]
//
// --force replaces an OUT_DIR that this script wrote before (one holding its manifest) and nothing else.
//
// What a project holds: a build profile (JSON5, sometimes with comments) listing its modules; AppScope
// with app.json5 and resources; an app module (entry/ or products/<x>/, targets default and deviceTest,
// with a test source set src/deviceTest/ of its own resources); library modules without "targets"
// (common/, commons/<x>/) and feature modules with or without them (features/<x>/), joined by
// oh-package.json5 dependencies written as "file:../x" or a plain relative path, in chains (app ->
// feature -> common), beside registry dependencies; module.json5 files; code that refers to
// resources of every type through $r('app.<type>.<name>'), to system resources, with references left in
// // and /* */ comments, URLs and "/*" inside strings, template strings; element files of every type
// (numbers, booleans, plurals and arrays as values, "attr": { "translatable": false }); media and
// profile files; language directories, among them fallback ones that hold a few entries (ar-wearable,
// es-phone, zh_CN-phone), an en_US over the English base that repeats or lacks entries, languages that
// translate no plurals, dark colours and an MCC/MNC directory; folders a strict reader does not know
// (a pseudo-locale zz_ZX, fil, mcc460-bo_CN, pointingdevice); texts with nothing to translate left
// untranslated; Arabic plural forms that spell the number out; an English base value left empty on
// purpose and set in zh_CN. Translations are words of the language chosen for each English word, with
// the placeholders kept: the script is right, the sense is not. Every third app slot (the second, the
// fifth, ...) is a collection of small sample projects whose modules share names across projects.
//
// Every name a reference uses is defined where the product compiling the file sees it (its own
// resources, for a test source set the main ones too, the modules it depends on, transitively, and
// AppScope), and every language directory translates every text that needs translating, except where a
// mistake is planted. The planted mistakes: typo'd references in code and in module.json5; a reference
// to a name that only a module outside the referring module's dependencies defines (in a sample
// collection, one of another project); a string missing from fr and/or de; a string missing from ar and
// so from ar-wearable; %s where the base text has %d; an extra %2$s; a translation left empty; an entry
// defined twice in one directory; an entry only in zh_CN; an element file that is not valid JSON; a
// module entry whose folder is missing; a folder en_us (a case typo of en_US).
//
// The manifest OUT_DIR/.workspace.json (a hidden file, so scans prune it) lists each planted mistake as
// { ruleId, path, line, what }: path relative to OUT_DIR, line 1-based where check locates it (the
// reference; the base entry's name for a missing translation; the translation's value for placeholders
// and empty values; the later entry's name for a duplicate; the entry's name for an entry only in one
// language; the srcPath line of the project build profile for a module that cannot be loaded; the line
// where the invalid text goes wrong), null for a folder. `notes` lists the unknown folders, which at most
// deserve a note.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

export const DEFAULTS = { apps: 3, modules: 5, languages: 10, seed: 1 };

const OPTION_HELP = {
  apps: 'app slots: each is a project, every third one a collection of two or three sample projects',
  modules: 'most modules per project (at least 2: an app module and a library)',
  languages: 'how many of the language and qualifier directories (zh_CN, en_US, ar, ar-wearable, fr, de, ...) are used',
  seed: 'seed of the pseudo-random choices',
};

export const MANIFEST = '.workspace.json';
export const GENERATOR = 'tessaly bench/make-app-workspace.mjs';

/** A digest of this file: a workspace written by another version of the generator is not reused. */
export function generatorDigest() {
  return createHash('sha256').update(fs.readFileSync(fileURLToPath(import.meta.url))).digest('hex').slice(0, 16);
}

// ---- seeded choices ---------------------------------------------------------------------------------

/** A counter hashed to 32 bits (a splitmix-style finaliser): the same seed gives the same choices everywhere. */
function chooser(seed) {
  let counter = Math.imul(seed >>> 0, 0x9e3779b1) >>> 0;
  const next = () => {
    counter = (counter + 0x6a09e667) >>> 0;
    let z = counter;
    z = Math.imul(z ^ (z >>> 16), 0x21f0aaad);
    z = Math.imul(z ^ (z >>> 15), 0x735a2d97);
    return ((z ^ (z >>> 15)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return {
    int,
    chance: (p) => next() < p,
    pick: (list) => list[int(list.length)],
    /** `k` different items of `list`, in the order of the list. */
    sample(list, k) {
      const indexes = list.map((_, i) => i);
      for (let i = indexes.length - 1; i > 0; i--) {
        const j = int(i + 1);
        [indexes[i], indexes[j]] = [indexes[j], indexes[i]];
      }
      return indexes.slice(0, Math.min(k, list.length)).sort((a, b) => a - b).map((i) => list[i]);
    },
  };
}

/** A stable number for a text, to choose translated words by. */
function textHash(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619);
  return h >>> 0;
}

// ---- vocabulary ---------------------------------------------------------------------------------------

const APPS = [
  { id: 'trip_planner', label: 'Trip Planner', brand: 'Tripwell', nouns: ['trip', 'place', 'ticket', 'route', 'booking', 'journal', 'guide'] },
  { id: 'recipe_box', label: 'Recipe Box', brand: 'Cookwise', nouns: ['recipe', 'ingredient', 'meal', 'pantry', 'timer', 'review', 'menu'] },
  { id: 'garden_log', label: 'Garden Log', brand: 'Greenrow', nouns: ['plant', 'bed', 'harvest', 'task', 'seed', 'note', 'tool'] },
  { id: 'budget_book', label: 'Budget Book', brand: 'Coinleaf', nouns: ['expense', 'account', 'budget', 'report', 'receipt', 'goal', 'card'] },
  { id: 'study_cards', label: 'Study Cards', brand: 'Cardloop', nouns: ['deck', 'lesson', 'quiz', 'streak', 'topic', 'exam', 'tutor'] },
  { id: 'clinic_desk', label: 'Clinic Desk', brand: 'Carepoint', nouns: ['visit', 'patient', 'doctor', 'invoice', 'reminder', 'form', 'room'] },
  { id: 'podcast_shelf', label: 'Podcast Shelf', brand: 'Earwave', nouns: ['episode', 'show', 'playlist', 'download', 'queue', 'clip', 'host'] },
  { id: 'bike_share', label: 'Bike Share', brand: 'Pedalo', nouns: ['ride', 'station', 'pass', 'bike', 'wallet', 'alert', 'zone'] },
  { id: 'photo_frame', label: 'Photo Frame', brand: 'Framely', nouns: ['photo', 'album', 'slide', 'filter', 'print', 'tag', 'frame'] },
  { id: 'home_energy', label: 'Home Energy', brand: 'Voltnest', nouns: ['meter', 'room', 'device', 'tariff', 'schedule', 'reading', 'plan'] },
  { id: 'library_pass', label: 'Library Pass', brand: 'Shelfie', nouns: ['book', 'loan', 'branch', 'hold', 'event', 'fine', 'shelf'] },
  { id: 'team_chat', label: 'Team Chat', brand: 'Huddle', nouns: ['message', 'channel', 'member', 'thread', 'file', 'call', 'poll'] },
];

const SAMPLES = [
  { id: 'list_sample', label: 'List Sample', noun: 'item' },
  { id: 'tabs_sample', label: 'Tabs Sample', noun: 'tab' },
  { id: 'dialog_sample', label: 'Dialog Sample', noun: 'dialog' },
  { id: 'swiper_sample', label: 'Swiper Sample', noun: 'slide' },
  { id: 'grid_sample', label: 'Grid Sample', noun: 'tile' },
  { id: 'form_sample', label: 'Form Sample', noun: 'field' },
  { id: 'chart_sample', label: 'Chart Sample', noun: 'chart' },
  { id: 'video_sample', label: 'Video Sample', noun: 'video' },
];

// Texts of a module: [name suffix, English text]; {n} is the module's noun, {N} the same capitalised.
const TEXTS = [
  ['title', '{N}s'], ['list_header', 'All {n}s'], ['empty_hint', 'No {n}s yet'], ['add_button', 'New {n}'],
  ['edit_title', 'Edit {n}'], ['delete_action', 'Delete {n}'], ['search_hint', 'Search {n}s'],
  ['details_title', '{N} details'], ['save_action', 'Save {n}'], ['share_action', 'Share {n}'],
  ['recent_header', 'Recent {n}s'], ['sort_label', 'Sort {n}s by date'], ['show_all', 'Show all {n}s'],
  ['filter_label', 'Filter {n}s'], ['retry_action', 'Try again'], ['offline_notice', 'You are offline'],
  ['settings_title', 'Settings'], ['about_title', 'About'], ['sync_status', 'Sync is on'],
  ['favourite_action', 'Add to favourites'], ['undo_action', 'Undo'], ['loading_text', 'Loading {n}s'],
];
// Format texts: one with %d and one with %s always, the rest by choice.
const FORMATS_D = [['saved_count', '%d {n}s saved'], ['last_days', 'Last %d days'], ['done_percent', '%d%% done']];
const FORMATS_S = [['updated_at', 'Updated %s'], ['delete_confirm', 'Delete %s?'], ['greeting', 'Hello, %s']];
const FORMAT_TWO = ['progress', '%1$s of %2$s {n}s'];
// Texts with nothing to translate, left untranslated by most languages.
const PLAIN_TEXTS = [['max_badge', '99+'], ['item_spacing', '16px'], ['brand_red', '#FF0000'], ['placeholder_dash', '—'], ['batch_size', '54']];

const LANGUAGES = [
  { dir: 'zh_CN', words: ['全部', '新建', '编辑', '删除', '暂无', '搜索', '详情', '保存', '分享', '最近', '排序', '显示', '筛选', '重试', '设置', '列表', '同步', '收藏'], join: '', plural: ['other'] },
  { dir: 'en_US', english: true },
  { dir: 'ar', words: ['الكل', 'جديد', 'تعديل', 'حذف', 'لا يوجد', 'بحث', 'التفاصيل', 'حفظ', 'مشاركة', 'الأخيرة', 'ترتيب', 'عرض', 'تصفية', 'إعادة', 'الإعدادات', 'قائمة'], plural: ['zero', 'one', 'two', 'few', 'many', 'other'], spelled: { zero: 'لا {w}', one: '{w} واحد', two: '{w}ان' } },
  { dir: 'ar-wearable', parent: 'ar' },
  { dir: 'fr', words: ['tous', 'nouveau', 'modifier', 'supprimer', 'aucun', 'rechercher', 'détails', 'enregistrer', 'partager', 'récents', 'trier', 'afficher', 'filtrer', 'réessayer', 'paramètres', 'liste', 'élément'], plural: ['one', 'other'] },
  { dir: 'de', words: ['alle', 'neu', 'bearbeiten', 'löschen', 'keine', 'suchen', 'Details', 'speichern', 'teilen', 'zuletzt', 'sortieren', 'anzeigen', 'filtern', 'erneut', 'Einstellungen', 'Liste', 'Eintrag'], plural: ['one', 'other'] },
  { dir: 'es', words: ['todos', 'nuevo', 'editar', 'borrar', 'ninguno', 'buscar', 'detalles', 'guardar', 'compartir', 'recientes', 'ordenar', 'mostrar', 'filtrar', 'reintentar', 'ajustes', 'lista'], plural: ['one', 'other'] },
  { dir: 'es-phone', parent: 'es' },
  { dir: 'ru', words: ['все', 'новый', 'изменить', 'удалить', 'нет', 'поиск', 'подробности', 'сохранить', 'поделиться', 'недавние', 'сортировать', 'показать', 'фильтр', 'повторить', 'настройки', 'список'], plural: ['one', 'few', 'many', 'other'] },
  { dir: 'ja', words: ['すべて', '新規', '編集', '削除', 'なし', '検索', '詳細', '保存', '共有', '最近', '並べ替え', '表示', '設定', '一覧'], join: '', plural: ['other'] },
  { dir: 'ko', words: ['모두', '새로운', '편집', '삭제', '없음', '검색', '세부정보', '저장', '공유', '최근', '정렬', '표시', '설정', '목록'], plural: ['other'] },
  { dir: 'zh_CN-phone', parent: 'zh_CN' },
  { dir: 'bo_CN', words: ['ཚང་མ', 'གསར་པ', 'རྩོམ་སྒྲིག', 'བསུབ', 'འཚོལ', 'ཉར་ཚགས', 'སྒྲིག་འགོད'], plural: null },
  { dir: 'ug', words: ['ھەممىسى', 'يېڭى', 'تەھرىرلەش', 'ئۆچۈرۈش', 'ئىزدەش', 'ساقلاش', 'تەڭشەك'], plural: null },
  { dir: 'mcc460_mnc00', carrier: true },
  { dir: 'dark', colours: true },
];
const LANGUAGE = Object.fromEntries(LANGUAGES.map((l) => [l.dir, l]));

// Folders real apps ship that a strict reader does not know.
const NOTE_FOLDERS = ['zz_ZX', 'fil', 'mcc460-bo_CN', 'pointingdevice'];
const REGISTRY_DEPENDENCIES = [['@kitbase/charts', '^1.2.0'], ['@fable/logger', '2.0.1'], ['@sunline/http', '^3.4.1'], ['@moss/datepicker', '~0.9.2']];

const capital = (text) => text[0].toUpperCase() + text.slice(1);
/** The English plural of a noun of the vocabulary (pass, passes; category, categories). */
const plural = (noun) => (/(s|x|ch|sh)$/.test(noun) ? `${noun}es` : /[^aeiou]y$/.test(noun) ? `${noun.slice(0, -1)}ies` : `${noun}s`);
const fill = (text, noun) =>
  text.replaceAll('{n}s', plural(noun)).replaceAll('{N}s', capital(plural(noun))).replaceAll('{n}', noun).replaceAll('{N}', capital(noun));
const PLACEHOLDER = /%(?:%|(?:\d+\$)?[-#+0,]*\d*(?:\.\d+)?[sdifuxXoeEgGc])/g;

/** A translation of an English text: each word replaced by one of the language's, placeholders kept. */
function translate(text, lang) {
  const { words, join = ' ' } = lang;
  const parts = [];
  let last = 0;
  for (const match of text.matchAll(PLACEHOLDER)) {
    parts.push(...wordsOf(text.slice(last, match.index), words), match[0]);
    last = match.index + match[0].length;
  }
  parts.push(...wordsOf(text.slice(last), words));
  return parts.join(join).replace(/\s+([?!.,:])/g, '$1').trim();
}

function wordsOf(segment, words) {
  return (segment.match(/\p{L}+/gu) ?? []).map((word) => words[textHash(word.toLowerCase()) % words.length]);
}

// ---- element files ------------------------------------------------------------------------------------

/**
 * An element entry: { name, value, attr?, kind, plant? }. `kind` says what the text is (word, format,
 * plain, brand, empty, reference), for the translations; `plant` marks the entry's line a planted mistake
 * is located at (part 'name', 'value' or 'brace').
 */
const entry = (name, value, kind = 'word', attr = undefined) => ({ name, value, kind, attr, plant: null });

const isInline = (value) => typeof value !== 'object';

/** The lines of one entry in the file's style, with the line of each part. */
function entryLines(item, style, last) {
  const comma = last || item.noComma ? '' : ',';
  const attr = item.attr ? `, "attr": ${JSON.stringify(item.attr).replaceAll(':', ': ').replaceAll(',', ', ')}` : '';
  if (style === 'compact') {
    const value = isInline(item.value) ? JSON.stringify(item.value) : compactArray(item.value);
    return { lines: [`    { "name": ${JSON.stringify(item.name)}, "value": ${value}${attr} }${comma}`], brace: 0, name: 0, value: 0 };
  }
  const lines = ['    {', `      "name": ${JSON.stringify(item.name)},`];
  const tail = item.attr ? ',' : '';
  if (isInline(item.value)) lines.push(`      "value": ${JSON.stringify(item.value)}${tail}`);
  else {
    lines.push('      "value": [');
    item.value.forEach((part, i) => lines.push(`        ${compactObject(part)}${i === item.value.length - 1 ? '' : ','}`));
    lines.push(`      ]${tail}`);
  }
  if (item.attr) lines.push(`      "attr": ${JSON.stringify(item.attr).replaceAll(':', ': ').replaceAll(',', ', ')}`);
  lines.push(`    }${comma}`);
  return { lines, brace: 0, name: 1, value: 2 };
}

function compactObject(part) {
  if (typeof part !== 'object') return JSON.stringify(part);
  return `{ ${Object.entries(part).map(([k, v]) => `${JSON.stringify(k)}: ${JSON.stringify(v)}`).join(', ')} }`;
}

const compactArray = (value) => `[ ${value.map(compactObject).join(', ')} ]`;

/** The text of an element file; sets the line of every planted mistake marked on its entries. */
function renderElementFile(file, rel) {
  const lines = ['{', `  ${JSON.stringify(file.type)}: [`];
  file.entries.forEach((item, i) => {
    const made = entryLines(item, file.style, i === file.entries.length - 1);
    if (item.plant) {
      item.plant.path = rel;
      item.plant.line = lines.length + 1 + made[item.plant.part];
    }
    lines.push(...made.lines);
  });
  lines.push('  ]', '}', '');
  return lines.join('\n');
}

// ---- source files -------------------------------------------------------------------------------------

/** A source line; `ref` is the reference it makes ({ type, name }), `plant` a mistake located on it. */
const line = (text, ref = null) => ({ text, ref, plant: null });

function renderSource(lines, rel) {
  return `${lines
    .map((item, i) => {
      if (item.plant) {
        item.plant.path = rel;
        item.plant.line = i + 1;
      }
      return item.text;
    })
    .join('\n')}\n`;
}

/** One line of code that refers to `ref` through $r, in a shape chosen for its type. */
function codeLine(ref, rng, module) {
  const r = `$r('app.${ref.type}.${ref.name}')`;
  const old = `${module.key}_old_${rng.pick(['label', 'caption', 'heading'])}`;
  const shapes = {
    string: [
      `Text(${r})`,
      `Text(${r}).fontWeight(FontWeight.Medium)`,
      `Button(${r}).onClick(() => this.onAction())`,
      `Button('?').onClick(() => openLink('https://help.example.com/${module.key}', ${r}))`,
      `Search({ placeholder: ${r} })`,
      `Text(/* app.string.${old} */ ${r})`,
      `Text(${r}) // was app.string.${old}`,
      `Text(\`\${this.prefix} \${this.res(${r})}\`)`,
      `promptAction.showToast({ message: ${r}, duration: 2000 })`,
      `Text(this.glob('exports/*.csv', ${r}))`,
    ],
    color: [`Text(this.label).fontColor(${r})`, `Column().backgroundColor(${r})`, `Divider().color(${r}).strokeWidth(1)`],
    float: [`Text(this.label).fontSize(${r})`, `Row().padding(${r})`, `Image(this.cover).borderRadius(${r})`],
    integer: [`Text(this.body).maxLines(this.num(${r}))`, `Grid().columnsTemplate(\`repeat(\${this.num(${r})}, 1fr)\`)`],
    boolean: [`Toggle({ type: ToggleType.Switch, isOn: this.flag(${r}) })`],
    plural: [`Text($r('app.plural.${ref.name}', this.count, this.count))`],
    strarray: [`Select(this.options(${r}))`],
    intarray: [`Slider({ steps: this.ints(${r}) })`],
    media: [`Image(${r}).width(48).height(48)`, `Image(${r}).objectFit(ImageFit.Contain)`],
    profile: [`this.loadRoutes(${r})`],
  };
  return rng.pick(shapes[ref.type]);
}

const SYSTEM_LINES = [
  "Divider().color($r('sys.color.comp_divider'))",
  "Text(this.hint).fontSize($r('sys.float.font_size_body2'))",
  "Image($r('sys.media.icon_chevron_right')).width(12)",
  "Blank().backgroundColor($r('sys.color.background_secondary'))",
];

/** A line of a comment that holds an old reference, which is no reference. */
function commentLine(module, rng) {
  return rng.pick([
    `// Text($r('app.string.${module.key}_old_title'))`,
    `// TODO: drop $r('app.media.${module.key}_legacy_banner') once the new art lands`,
    `/* Image($r('app.media.${module.key}_legacy_header')) */`,
  ]);
}

const REFERABLE = ['string', 'color', 'float', 'integer', 'boolean', 'plural', 'strarray', 'intarray', 'media', 'profile'];

/** A component or page: a build() of reference lines, system references, comments and URLs. */
function componentSource(module, name, refs, rng, { entry: isEntry = false, imports = [] } = {}) {
  const lines = [];
  for (const dependency of imports) lines.push(line(`import { ${dependency.exportName} } from '${dependency.packageName}';`));
  lines.push(line("import { Logger } from '@fable/logger';"), line(''));
  lines.push(
    line('/*'),
    line(` * ${name} of the ${module.project.label} app.`),
    line(` * The old header showed $r('app.media.${module.key}_legacy_header') above the list.`),
    line(' */'),
    line(`const HELP_URL: string = 'https://help.example.com/${module.project.id}/${module.key}';`),
    line(''),
  );
  if (isEntry) lines.push(line('@Entry'));
  lines.push(line('@Component'), line(`${isEntry ? '' : 'export '}struct ${name} {`), line("  @State prefix: string = '';"), line('  @State count: number = 0;'), line(''));
  lines.push(line('  build() {'), line('    Column({ space: 12 }) {'));
  for (const ref of refs) {
    if (rng.chance(0.12)) lines.push(line(`      ${commentLine(module, rng)}`));
    if (rng.chance(0.1)) lines.push(line(`      ${rng.pick(SYSTEM_LINES)}`));
    lines.push(line(`      ${codeLine(ref, rng, module)}`, ref));
  }
  lines.push(line('    }'), line("    .width('100%')"), line('  }'), line(''));
  lines.push(
    line('  private onAction(): void {'),
    line('    Logger.info(`open ${HELP_URL} // ${this.count}`);'),
    line('  }'),
    line('}'),
  );
  return lines;
}

/** A view model: resource lists in a class, and a comment with an old reference. */
function modelSource(module, name, refs) {
  const lines = [line(`// Resources of the ${module.key} screens, in display order.`), line(`export class ${name} {`)];
  lines.push(line('  static readonly ENTRIES: Resource[] = ['));
  for (const ref of refs) lines.push(line(`    $r('app.${ref.type}.${ref.name}'),`, ref));
  lines.push(line(`    // $r('app.string.${module.key}_old_summary'),`), line('  ];'), line(''));
  lines.push(line('  static pageSize(total: number, per: number): number {'), line('    return Math.ceil(total / per); // a division, not a comment'), line('  }'), line('}'));
  return lines;
}

/** A test file of the test source set: one case per reference. */
function testSource(module, name, refs) {
  const lines = [line("import { describe, it, expect } from '@example/unit';"), line(''), line(`export default function ${name}() {`)];
  lines.push(line(`  describe('${capital(module.key)}', () => {`));
  refs.forEach((ref, i) => {
    lines.push(line(`    it('resolves resource ${i + 1}', 0, () => {`));
    const r = ref.type === 'plural' ? `$r('app.plural.${ref.name}', 1, 1)` : `$r('app.${ref.type}.${ref.name}')`;
    lines.push(line(`      const res: Resource = ${r};`, ref));
    lines.push(line('      expect(res.id).assertLarger(0);'), line('    });'));
  });
  lines.push(line('  });'), line('}'));
  return lines;
}

// ---- the plan of a workspace --------------------------------------------------------------------------

function newDirectory(name) {
  return { name, files: new Map(), media: [], profiles: new Map(), readable: true };
}

function addEntries(directory, type, entries, style) {
  if (entries.length === 0) return null;
  const file = { type, entries, style };
  directory.files.set(`${type}.json`, file);
  return file;
}

/** Plans one module's main resources: base entries of every type, media, profiles. */
function planBase(module, rng) {
  const { key, noun } = module;
  const base = newDirectory('base');
  const style = () => (rng.chance(0.3) ? 'compact' : 'wide');
  const strings = [entry('module_desc', `${capital(noun)} ${module.kind === 'app' ? 'app' : 'module'}`)];
  if (module.kind === 'app') {
    strings.push(entry('EntryAbility_desc', `Opens the ${noun} list`));
    strings.push(rng.chance(0.5) ? entry('EntryAbility_label', '$string:app_name', 'reference') : entry('EntryAbility_label', module.project.label));
    strings.push(entry(`${key}_permission_reason`, 'Used to sync your data'));
    strings.push(entry(`${key}_privacy_url`, '', 'empty'));
    strings.push(entry(`${key}_help_url`, `https://help.example.com/${module.project.id}`, 'plain'));
  }
  const count = module.project.sample ? 4 : 6 + rng.int(10);
  for (const [suffix, text] of rng.sample(TEXTS, count)) strings.push(entry(`${key}_${suffix}`, fill(text, noun)));
  const d = rng.pick(FORMATS_D);
  const s = rng.pick(FORMATS_S);
  strings.push(entry(`${key}_${d[0]}`, fill(d[1], noun), 'format'), entry(`${key}_${s[0]}`, fill(s[1], noun), 'format'));
  if (rng.chance(0.5)) strings.push(entry(`${key}_${FORMAT_TWO[0]}`, fill(FORMAT_TWO[1], noun), 'format'));
  for (const [suffix, text] of rng.sample(PLAIN_TEXTS, 1 + rng.int(2))) strings.push(entry(`${key}_${suffix}`, text, 'plain'));
  if (rng.chance(0.5)) strings.push(entry(`${key}_brand`, module.project.brand, 'brand', { translatable: false }));
  addEntries(base, 'string', strings, style());

  const hex = () => `#${(rng.int(0xffffff) | 0x1000000).toString(16).slice(1).toUpperCase()}`;
  const colours = [`${key}_primary`, `${key}_accent`, `${key}_surface`, `${key}_text_secondary`].map((name) => entry(name, hex(), 'colour'));
  if (module.kind === 'app') colours.push(entry('start_window_background', '#FFFFFF', 'colour'));
  module.colourStyle = style();
  addEntries(base, 'color', colours, module.colourStyle);
  addEntries(base, 'float', [entry(`${key}_title_size`, `${18 + rng.int(8)}fp`), entry(`${key}_padding`, `${8 + 4 * rng.int(4)}vp`), entry(`${key}_corner_radius`, '12vp')], style());
  addEntries(base, 'integer', [entry(`${key}_page_size`, 10 * (1 + rng.int(5))), entry(`${key}_max_lines`, 1 + rng.int(4))], style());
  addEntries(base, 'boolean', [entry(`${key}_show_badges`, true), entry(`${key}_compact_mode`, false)], style());
  const plurals = [entry(`${key}_${noun}_count`, [{ quantity: 'one', value: `%d ${noun}` }, { quantity: 'other', value: `%d ${plural(noun)}` }], 'plural')];
  if (rng.chance(0.5)) plurals.push(entry(`${key}_days_left`, [{ quantity: 'one', value: '%d day left' }, { quantity: 'other', value: '%d days left' }], 'plural'));
  addEntries(base, 'plural', plurals, style());
  if (rng.chance(0.6)) addEntries(base, 'strarray', [entry(`${key}_sort_options`, [{ value: 'Newest' }, { value: 'Oldest' }, { value: 'Name' }], 'array')], style());
  if (rng.chance(0.4)) addEntries(base, 'intarray', [entry(`${key}_steps`, [1, 5, 10], 'array')], style());
  if (module.kind === 'app') {
    addEntries(base, 'pattern', [entry(`${key}_card_style`, [{ name: 'padding', value: `$float:${key}_padding` }, { name: 'backgroundColor', value: `$color:${key}_surface` }], 'array')], 'wide');
    addEntries(base, 'theme', [entry(`${key}_theme`, [{ name: 'colorPrimary', value: `$color:${key}_primary` }], 'array')], 'wide');
  }

  base.media.push(`${key}_banner.png`, `${key}_empty.svg`);
  if (rng.chance(0.5)) base.media.push(`${key}_loading.json`);
  if (module.kind === 'app') {
    base.media.push('icon.png', 'startIcon.png');
    base.profiles.set('main_pages', { src: ['pages/Index', 'pages/Details'] });
  } else if (rng.chance(0.5)) {
    // A profile whose data names a string of the module: JSON outside element folders is read for references.
    const described = strings.find((e) => e.kind === 'word' && e.name.startsWith(`${key}_`));
    const page = { name: `${capital(key)}Page`, pageSourceFile: `src/main/ets/pages/${capital(key)}Page.ets`, buildFunction: `${capital(key)}Builder` };
    base.profiles.set('router_map', { routerMap: [{ ...page, data: { description: `$string:${described.name}` } }] });
  }
  return base;
}

/** The entries of `directory` of the given type, or an empty list. */
const entriesOf = (directory, type) => directory?.files.get(`${type}.json`)?.entries ?? [];

/** Plans the language and qualifier directories of a module from its base. */
function planLanguages(module, languages, rng) {
  const base = module.main.dirs.get('base');
  const strings = entriesOf(base, 'string');
  const plurals = entriesOf(base, 'plural');
  const style = () => (rng.chance(0.3) ? 'compact' : 'wide');
  for (const lang of languages) {
    const directory = newDirectory(lang.dir);
    if (lang.english) {
      // Repeats some base texts, lacks the others: the base is English already.
      addEntries(directory, 'string', rng.sample(strings.filter((e) => e.kind === 'word'), 3).map((e) => entry(e.name, e.value)), style());
    } else if (lang.parent) {
      const parent = module.main.dirs.get(lang.parent);
      const texts = entriesOf(parent, 'string').filter((e) => e.kind === 'word');
      addEntries(directory, 'string', rng.sample(texts, 2).map((e) => entry(e.name, e.value.split(/\s+/)[0])), style());
    } else if (lang.carrier) {
      const help = strings.find((e) => e.name.endsWith('_help_url'));
      if (!help) continue;
      addEntries(directory, 'string', [entry(help.name, `https://help.example.com/${module.project.id}/carrier`, 'plain')], 'wide');
    } else if (lang.colours) {
      const colours = entriesOf(base, 'color').filter((e) => e.value.startsWith('#'));
      addEntries(directory, 'color', rng.sample(colours, 3).map((e) => entry(e.name, e.name === 'start_window_background' ? '#000000' : '#1F1F1F', 'colour')), style());
    } else {
      const translated = [];
      for (const e of strings) {
        if (e.kind === 'word' || e.kind === 'format') translated.push(entry(e.name, translate(e.value, lang), e.kind));
        else if (e.kind === 'plain' && rng.chance(0.4)) translated.push(entry(e.name, e.value, 'plain'));
        else if (e.kind === 'empty' && lang.dir === 'zh_CN') translated.push(entry(e.name, `https://privacy.example.com/zh/${module.project.id}`, 'plain'));
      }
      // A module-level translation of a name that AppScope or a dependency defines.
      if (lang.dir === 'zh_CN' && module.kind === 'app' && rng.chance(0.6)) translated.push(entry('app_name', translate(module.project.label, lang)));
      addEntries(directory, 'string', translated, style());
      if (lang.plural) {
        const forms = (e) =>
          lang.plural.map((quantity) => {
            const word = translate(e.value[e.value.length - 1].value.replace('%d', ''), lang);
            const spelled = lang.spelled?.[quantity];
            return { quantity, value: spelled ? spelled.replace('{w}', word) : `%d ${word}` };
          });
        addEntries(directory, 'plural', plurals.map((e) => entry(e.name, forms(e), 'plural')), style());
      }
    }
    if (directory.files.size > 0) module.main.dirs.set(lang.dir, directory);
  }
}

/** The test source set's resources: its own strings (one of them also in main, which it overrides). */
function planTestResources(module, rng) {
  const base = newDirectory('base');
  const main = entriesOf(module.main.dirs.get('base'), 'string').filter((e) => e.kind === 'word');
  const strings = [
    entry('module_test_desc', 'Test module'),
    entry('TestAbility_desc', 'Runs the tests'),
    entry('TestAbility_label', 'Test runner'),
    entry(`${module.key}_test_suite_name`, `${capital(module.noun)} tests`),
  ];
  const overridden = rng.pick(main);
  strings.push(entry(overridden.name, `${overridden.value} (test)`));
  addEntries(base, 'string', strings, 'wide');
  base.profiles.set('test_pages', { src: ['testability/pages/Index'] });
  if (rng.chance(0.5)) base.media.push(`${module.key}_test_icon.png`);
  return { rel: 'src/deviceTest/resources', dirs: new Map([['base', base]]) };
}

/** Every `type:name` a resource root defines: entries of its readable directories and its files. */
function rootKeys(root) {
  const keys = new Set();
  if (!root) return keys;
  for (const directory of root.dirs.values()) {
    if (!directory.readable) continue;
    for (const file of directory.files.values()) for (const e of file.entries) keys.add(`${file.type}:${e.name}`);
    for (const media of directory.media) keys.add(`media:${media.slice(0, media.indexOf('.'))}`);
    for (const name of directory.profiles.keys()) keys.add(`profile:${name}`);
  }
  return keys;
}

/** What the base of a root offers to refer to: [{ type, name }] of its entries and files. */
function baseRefs(root) {
  const base = root?.dirs.get('base');
  if (!base) return [];
  const refs = [];
  for (const file of base.files.values()) {
    if (!REFERABLE.includes(file.type)) continue;
    for (const e of file.entries) refs.push({ type: file.type, name: e.name });
  }
  for (const media of base.media) refs.push({ type: 'media', name: media.slice(0, media.indexOf('.')) });
  for (const name of base.profiles.keys()) refs.push({ type: 'profile', name });
  return refs;
}

/** The modules a module depends on, transitively, without itself. */
function dependencyClosure(module) {
  const seen = new Set([module]);
  const queue = [...module.deps];
  const out = [];
  while (queue.length > 0) {
    const next = queue.shift();
    if (seen.has(next)) continue;
    seen.add(next);
    out.push(next);
    queue.push(...next.deps);
  }
  return out;
}

/** Every `type:name` that code of the module (of its test source set, when `test`) sees. */
function visibleKeys(module, test = false) {
  const keys = new Set(rootKeys(module.main));
  if (test) for (const key of rootKeys(module.test)) keys.add(key);
  for (const dependency of dependencyClosure(module)) for (const key of rootKeys(dependency.main)) keys.add(key);
  for (const key of rootKeys(module.project.appScope)) keys.add(key);
  return keys;
}

/** References for one file: mostly the module's own, then its dependencies', then AppScope's. */
function chooseRefs(module, rng, count, { test = false } = {}) {
  const own = baseRefs(module.main).filter((r) => !['pattern', 'theme'].includes(r.type));
  const deps = dependencyClosure(module).flatMap((d) => baseRefs(d.main));
  const scope = baseRefs(module.project.appScope);
  const tests = test ? baseRefs(module.test) : [];
  const out = [];
  for (let i = 0; i < count; i++) {
    const roll = rng.int(10);
    const pool = test && roll < 3 ? tests : roll < 6 || deps.length === 0 ? own : roll < 9 ? deps : scope;
    out.push(rng.pick(pool.length > 0 ? pool : own));
  }
  return out;
}

function planModules(project, options, rng) {
  const nouns = project.nouns;
  const modules = [];
  const add = (props) => {
    const module = { project, deps: [], depSpecs: [], sources: new Map(), test: null, noteFolders: [], ...props };
    modules.push(module);
    return module;
  };
  if (project.sample) {
    const entryModule = add({ name: 'entry', folder: 'entry', key: 'home', noun: nouns[0], kind: 'app', targets: ['default', 'deviceTest'] });
    if (rng.chance(0.7)) {
      const common = add({ name: 'common', folder: 'common', key: `${project.id.split('_')[0]}_common`, noun: nouns[0], kind: 'library', targets: null });
      entryModule.deps.push(common);
      entryModule.depSpecs.push(['common', 'file:../common']);
    }
    return modules;
  }
  const total = Math.max(2, Math.min(options.modules, 2 + rng.int(Math.max(1, options.modules - 1))));
  const productsLayout = rng.chance(0.5);
  const app = productsLayout
    ? add({ name: 'phone', folder: 'products/phone', key: 'phone', noun: nouns[0], kind: 'app', targets: ['default', 'deviceTest'] })
    : add({ name: 'entry', folder: 'entry', key: 'home', noun: nouns[0], kind: 'app', targets: ['default', 'deviceTest'] });
  let common;
  const libraries = [];
  if (productsLayout) {
    const baseLib = add({ name: 'base', folder: 'commons/base', key: 'base', noun: 'item', kind: 'library', targets: null });
    libraries.push(baseLib);
    common = baseLib;
    if (total >= 3) {
      const ui = add({ name: 'ui', folder: 'commons/ui', key: 'ui', noun: 'card', kind: 'library', targets: rng.chance(0.5) ? ['default'] : null });
      ui.deps.push(baseLib);
      ui.depSpecs.push(['base', rng.chance(0.5) ? 'file:../base' : '../base']);
      libraries.push(ui);
      common = ui;
    }
  } else {
    common = add({ name: 'common', folder: 'common', key: 'common', noun: 'item', kind: 'library', targets: null });
    libraries.push(common);
  }
  const featureCount = Math.max(0, total - modules.length - (productsLayout && total >= 6 ? 1 : 0));
  const features = [];
  for (let i = 0; i < featureCount; i++) {
    const noun = nouns[1 + (i % (nouns.length - 1))];
    const key = plural(noun);
    const feature = add({ name: key, folder: `features/${key}`, key, noun, kind: 'feature', targets: rng.chance(0.5) ? ['default'] : null });
    const commonPath = path.posix.relative(`features/${key}`, common.folder);
    feature.deps.push(common);
    feature.depSpecs.push([common.name, rng.chance(0.5) ? `file:${commonPath}` : commonPath]);
    if (i > 0 && rng.chance(0.3)) {
      feature.deps.push(features[0]);
      feature.depSpecs.push([features[0].name, `file:../${features[0].key}`]);
    }
    features.push(feature);
  }
  const appModules = [app];
  if (productsLayout && total >= 6) appModules.push(add({ name: 'tablet', folder: 'products/tablet', key: 'tablet', noun: nouns[0], kind: 'app', targets: ['default', 'deviceTest'] }));
  // The last feature is left out of every app's dependencies now and then: nobody depends on it.
  const orphan = features.length >= 2 && rng.chance(0.6) ? features[features.length - 1] : null;
  for (const a of appModules) {
    for (const feature of features) {
      if (feature === orphan) continue;
      a.deps.push(feature);
      const to = path.posix.relative(a.folder, feature.folder);
      a.depSpecs.push([feature.name, rng.chance(0.5) ? `file:${to}` : to]);
    }
    if (features.length === 0 || rng.chance(0.5)) {
      a.deps.push(common);
      a.depSpecs.push([common.name, `file:${path.posix.relative(a.folder, common.folder)}`]);
    }
  }
  return modules;
}

/** Plans one project: modules, AppScope, resources and sources. */
function planProject(spec, options, rng) {
  const project = { ...spec, modules: [], ignored: [], plants: [] };
  project.modules = planModules(project, options, rng);
  const selected = LANGUAGES.slice(0, options.languages);
  // AppScope: the app's name and icon, translated into the primary languages it uses.
  const scopeBase = newDirectory('base');
  const description = `Keeps your ${plural(project.nouns[0])} in order`;
  addEntries(scopeBase, 'string', [entry('app_name', project.label), entry('app_desc', description)], 'wide');
  scopeBase.media.push('app_icon.png');
  project.appScope = { rel: 'AppScope/resources', dirs: new Map([['base', scopeBase]]) };
  for (const lang of selected.filter((l) => l.words && ['zh_CN', 'fr', 'de', 'ar'].includes(l.dir))) {
    if (lang.dir !== 'zh_CN' && !rng.chance(0.5)) continue;
    const directory = newDirectory(lang.dir);
    addEntries(directory, 'string', [entry('app_name', translate(project.label, lang)), entry('app_desc', translate(description, lang))], 'wide');
    project.appScope.dirs.set(lang.dir, directory);
  }
  for (const module of project.modules) {
    module.main = { rel: 'src/main/resources', dirs: new Map() };
    module.main.dirs.set('base', planBase(module, rng));
  }
  for (const module of project.modules) {
    let languages = selected;
    if (module.kind !== 'app') {
      const primary = selected.filter((l) => !l.parent && !l.carrier && (l.dir === 'zh_CN' || rng.chance(0.7)));
      languages = selected.filter((l) => primary.includes(l) || (l.parent && primary.some((p) => p.dir === l.parent) && rng.chance(0.6)));
    } else {
      languages = selected.filter((l) => !l.parent || rng.chance(0.8));
    }
    planLanguages(module, languages, rng);
    // A dependency's colour named from an element value, where there is one.
    const dependency = dependencyClosure(module)[0];
    if (dependency) {
      const theirs = entriesOf(dependency.main.dirs.get('base'), 'color')[0];
      entriesOf(module.main.dirs.get('base'), 'color').push(entry(`${module.key}_highlight`, `$color:${theirs.name}`, 'reference'));
    }
    if (module.targets?.includes('deviceTest')) module.test = planTestResources(module, rng);
  }
  // Folders of names a strict reader does not know, each in some module.
  for (const folder of NOTE_FOLDERS) {
    if (!rng.chance(0.6)) continue;
    const module = rng.pick(project.modules);
    const directory = newDirectory(folder);
    directory.readable = false;
    if (folder === 'pointingdevice') addEntries(directory, 'float', [entry(`${module.key}_padding`, '24vp')], 'wide');
    else {
      const words = entriesOf(module.main.dirs.get('base'), 'string').filter((e) => e.kind === 'word').slice(0, 3);
      const pseudo = (text) => (folder === 'zz_ZX' ? `[${[...text].map((c) => ({ a: 'á', e: 'é', o: 'ö', i: 'í', u: 'ü' })[c] ?? c).join('')} !!]` : text);
      addEntries(directory, 'string', words.map((e) => entry(e.name, pseudo(e.value))), 'wide');
    }
    module.main.dirs.set(folder, directory);
    module.noteFolders.push(folder);
  }
  for (const module of project.modules) planSources(module, rng);
  return project;
}

/** The module's code, module.json5 and test sources. */
function planSources(module, rng) {
  const { key } = module;
  const pascal = capital(key.replace(/_(\w)/g, (_, c) => c.toUpperCase()));
  const imports = module.deps.filter((d) => d.kind !== 'app').map((d) => ({ packageName: d.name, exportName: `${capital(d.noun)}Card` }));
  const size = module.project.sample ? 4 : 6;
  if (module.kind === 'app') {
    module.sources.set('src/main/ets/pages/Index.ets', componentSource(module, 'Index', chooseRefs(module, rng, size + rng.int(8)), rng, { entry: true, imports }));
    module.sources.set('src/main/ets/pages/Details.ets', componentSource(module, 'Details', chooseRefs(module, rng, size + rng.int(6)), rng, { entry: true }));
    module.sources.set('src/main/ets/entryability/EntryAbility.ets', [
      line("import { Logger } from '@fable/logger';"),
      line(''),
      line('export default class EntryAbility {'),
      line('  onWindowStageCreate(windowStage: WindowStage): void {'),
      line(`    // windowStage.setTitle($r('app.string.${key}_old_window_title'));`),
      line("    windowStage.loadContent('pages/Index', (err) => Logger.error(`load failed: ${err.code}`));"),
      line('  }'),
      line('}'),
    ]);
    module.sources.set(`src/main/ets/viewmodel/${pascal}Model.ets`, modelSource(module, `${pascal}Model`, chooseRefs(module, rng, 3 + rng.int(4))));
  } else {
    module.sources.set(`src/main/ets/components/${capital(module.noun)}Card.ets`, componentSource(module, `${capital(module.noun)}Card`, chooseRefs(module, rng, size + rng.int(6)), rng, { imports }));
    if (module.kind === 'feature') module.sources.set(`src/main/ets/pages/${pascal}Page.ets`, componentSource(module, `${pascal}Page`, chooseRefs(module, rng, size + rng.int(6)), rng));
    module.sources.set(`src/main/ets/model/${pascal}Repository.ets`, modelSource(module, `${pascal}Repository`, chooseRefs(module, rng, 2 + rng.int(3))));
  }
  module.sources.set('src/main/module.json5', moduleJson(module, rng));
  if (module.test) {
    module.sources.set('src/deviceTest/ets/test/List.test.ets', [line(`import ${key}Test from './${pascal}.test';`), line(''), line('export default function testsuite() {'), line(`  ${key}Test();`), line('}')]);
    module.sources.set(`src/deviceTest/ets/test/${pascal}.test.ets`, testSource(module, `${key}Test`, chooseRefs(module, rng, 3 + rng.int(4), { test: true })));
    module.sources.set('src/deviceTest/module.json5', testModuleJson(module));
  }
}

function moduleJson(module, rng) {
  const lines = [line('{')];
  if (rng.chance(0.5)) lines.push(line(`  // Module ${module.name} of ${module.project.label}.`));
  lines.push(line('  "module": {'), line(`    "name": "${module.name}",`), line(`    "type": "${module.kind === 'app' ? (module.name === 'tablet' ? 'feature' : 'entry') : module.targets ? 'shared' : 'har'}",`));
  lines.push(line('    "description": "$string:module_desc",', { type: 'string', name: 'module_desc' }));
  lines.push(line('    "deviceTypes": ["phone", "tablet"],'));
  if (module.kind === 'app') {
    lines.push(line('    "mainElement": "EntryAbility",'), line('    "deliveryWithInstall": true,'), line('    "installationFree": false,'));
    lines.push(line('    "pages": "$profile:main_pages",', { type: 'profile', name: 'main_pages' }));
    lines.push(line(`    "metadata": [{ "name": "support_page", "value": "https://help.example.com/${module.project.id}" }],`));
    lines.push(line('    // "backgroundImage": "$media:old_background",'));
    lines.push(line('    "abilities": ['), line('      {'), line('        "name": "EntryAbility",'), line('        "srcEntry": "./ets/entryability/EntryAbility.ets",'));
    lines.push(line('        "description": "$string:EntryAbility_desc",', { type: 'string', name: 'EntryAbility_desc' }));
    lines.push(line('        "icon": "$media:icon",', { type: 'media', name: 'icon' }));
    lines.push(line('        "label": "$string:EntryAbility_label",', { type: 'string', name: 'EntryAbility_label' }));
    lines.push(line('        /* "theme": "$theme:legacy_theme", */'));
    lines.push(line('        "startWindowIcon": "$media:startIcon",', { type: 'media', name: 'startIcon' }));
    lines.push(line('        "startWindowBackground": "$color:start_window_background",', { type: 'color', name: 'start_window_background' }));
    lines.push(line('        "exported": true,'), line('        "skills": [{ "entities": ["entity.system.home"], "actions": ["action.system.home"] }]'), line('      }'), line('    ],'));
    lines.push(line('    "requestPermissions": ['));
    lines.push(line(`      { "name": "example.permission.INTERNET", "reason": "$string:${module.key}_permission_reason", "usedScene": { "when": "inuse" } }`, { type: 'string', name: `${module.key}_permission_reason` }));
    lines.push(line('    ]'));
  } else {
    const router = module.main.dirs.get('base').profiles.has('router_map');
    lines.push(line(`    "deliveryWithInstall": true${router ? ',' : ''}`));
    if (router) lines.push(line('    "routerMap": "$profile:router_map"', { type: 'profile', name: 'router_map' }));
  }
  lines.push(line('  }'), line('}'));
  return lines;
}

function testModuleJson(module) {
  return [
    line('{'),
    line('  "module": {'),
    line(`    "name": "${module.name}_test",`),
    line('    "type": "feature",'),
    line('    "description": "$string:module_test_desc",', { type: 'string', name: 'module_test_desc' }),
    line('    "mainElement": "TestAbility",'),
    line('    "deviceTypes": ["phone"],'),
    line('    "pages": "$profile:test_pages",', { type: 'profile', name: 'test_pages' }),
    line('    "abilities": ['),
    line('      {'),
    line('        "name": "TestAbility",'),
    line('        "description": "$string:TestAbility_desc",', { type: 'string', name: 'TestAbility_desc' }),
    line('        "icon": "$media:icon",', { type: 'media', name: 'icon' }),
    line('        "label": "$string:TestAbility_label",', { type: 'string', name: 'TestAbility_label' }),
    line('        "startWindowBackground": "$color:start_window_background"', { type: 'color', name: 'start_window_background' }),
    line('      }'),
    line('    ]'),
    line('  }'),
    line('}'),
  ];
}

// ---- planted mistakes ---------------------------------------------------------------------------------

/** A name that differs from `name` by a typo and that nothing in the workspace defines. */
function typo(name, taken, rng) {
  for (let attempt = 0; attempt < 20; attempt++) {
    const at = 1 + rng.int(Math.max(1, name.length - 2));
    const kind = rng.int(3);
    let made;
    if (kind === 0 && /[a-z]/i.test(name[at]) && /[a-z]/i.test(name[at + 1] ?? '') && name[at] !== name[at + 1]) made = name.slice(0, at) + name[at + 1] + name[at] + name.slice(at + 2);
    else if (kind === 1 && /[a-z]/i.test(name[at])) made = name.slice(0, at) + name.slice(at + 1);
    else if (/[a-z]/i.test(name[at])) made = name.slice(0, at) + name[at] + name.slice(at);
    if (made && made !== name && !taken.has(made)) return made;
  }
  return null;
}

/** Plants the mistakes of one project; each is recorded in project.plants with where check locates it. */
function plantMistakes(project, workspace, rng) {
  const plant = (ruleId, what) => {
    const made = { ruleId, path: null, line: null, what };
    project.plants.push(made);
    return made;
  };
  // A mistake located at one part of an element entry: its opening brace, its name or its value.
  plant.at = (part, ruleId, what) => Object.assign(plant(ruleId, what), { part });
  const usedEntries = new Set();
  const usedLines = new Set();
  const sample = project.sample;
  // Whether to plant a mistake of one kind: `inApp` is the chance in an app project, `inSample` in a sample.
  const wanted = (inSample, inApp = 1) => rng.chance(sample ? inSample : inApp);
  const sourceLines = (module, filter) =>
    [...module.sources.entries()].flatMap(([rel, lines]) => (filter(rel) ? lines.filter((l) => l.ref && !usedLines.has(l)).map((l) => ({ rel, l, module })) : []));

  // Typo'd references in code (the test source set included) and in module.json5.
  for (const [count, json] of [[sample ? 1 : 2, false], [sample ? 0 : 1, true]]) {
    for (let i = 0; i < count; i++) {
      const candidates = project.modules.flatMap((m) => sourceLines(m, (rel) => rel.endsWith('.json5') === json));
      if (candidates.length === 0) continue;
      const { rel, l, module } = rng.pick(candidates);
      const wrong = typo(l.ref.name, workspace.names, rng);
      if (!wrong) continue;
      const form = json ? [`$${l.ref.type}:${l.ref.name}`, `$${l.ref.type}:${wrong}`] : [`app.${l.ref.type}.${l.ref.name}`, `app.${l.ref.type}.${wrong}`];
      l.text = l.text.replace(form[0], form[1]);
      l.plant = plant('unknown-reference', `${form[1]}: a typo of ${l.ref.name} in ${module.folder}/${rel}`);
      usedLines.add(l);
    }
  }

  // A reference to a name only a module outside the dependencies defines.
  {
    const others = sample ? workspace.projects.filter((p) => p !== project).flatMap((p) => p.modules) : project.modules;
    const choices = [];
    for (const module of project.modules) {
      const seen = visibleKeys(module);
      for (const other of others) {
        if (other === module) continue;
        for (const ref of baseRefs(other.main).filter((r) => ['string', 'color', 'media'].includes(r.type))) {
          if (!seen.has(`${ref.type}:${ref.name}`)) choices.push({ module, other, ref });
        }
      }
    }
    if (choices.length > 0) {
      const { module, other, ref } = rng.pick(choices);
      const files = [...module.sources.entries()].filter(([rel, lines]) => rel.endsWith('.ets') && rel.startsWith('src/main') && lines.some((l) => l.ref));
      const [rel, lines] = rng.pick(files);
      const at = lines.findIndex((l) => l.ref) + rng.int(lines.filter((l) => l.ref).length);
      const made = line(`${lines[at].text.match(/^\s*/)[0]}${codeLine(ref, rng, module)}`, ref);
      made.plant = plant('unknown-reference', `app.${ref.type}.${ref.name} in ${module.folder}/${rel}: defined only in ${other.project.id}/${other.folder}, which ${module.folder} does not depend on`);
      lines.splice(at, 0, made);
      usedLines.add(made);
    }
  }

  // Translations: which modules have which language directories with strings.
  const withLanguage = (dirs) =>
    project.modules.flatMap((module) => dirs.filter((d) => entriesOf(module.main.dirs.get(d), 'string').length > 0).map((dir) => ({ module, dir })));
  const freeBase = (module, kinds) =>
    entriesOf(module.main.dirs.get('base'), 'string').filter((e) => kinds.includes(e.kind) && !usedEntries.has(`${module.key}:${e.name}`));
  const markBase = (module, e, what, ruleId = 'missing-translation') => {
    usedEntries.add(`${module.key}:${e.name}`);
    e.plant = plant.at('name', ruleId, what);
  };
  const remove = (module, dir, name) => {
    const file = module.main.dirs.get(dir)?.files.get('string.json');
    if (file) file.entries = file.entries.filter((e) => e.name !== name);
  };

  if (wanted(0.4)) {
    const pairs = withLanguage(['fr', 'de']);
    if (pairs.length > 0) {
      const { module } = rng.pick(pairs);
      const e = rng.pick(freeBase(module, ['word']));
      const dirs = ['fr', 'de'].filter((d) => module.main.dirs.has(d));
      const from = dirs.length === 2 ? rng.pick([['fr'], ['de'], ['fr', 'de']]) : dirs;
      for (const d of from) remove(module, d, e.name);
      markBase(module, e, `string ${e.name} of ${module.folder} missing from ${from.join(' and ')}`);
    }
  }
  if (wanted(0.4)) {
    const pairs = withLanguage(['ar']);
    if (pairs.length > 0) {
      const { module } = rng.pick(pairs);
      const e = rng.pick(freeBase(module, ['word']));
      remove(module, 'ar', e.name);
      remove(module, 'ar-wearable', e.name);
      markBase(module, e, `string ${e.name} of ${module.folder} missing from ar (and so from ar-wearable)`);
    }
  }
  const translatedFormat = (test) =>
    project.modules.flatMap((module) =>
      [...module.main.dirs.values()]
        .filter((d) => d.name !== 'base' && d.name !== 'en_US' && d.readable)
        .flatMap((d) => entriesOf(d, 'string').filter((e) => e.kind === 'format' && test(e.value) && !usedEntries.has(`${module.key}:${e.name}`)).map((e) => ({ module, d, e }))),
    );
  if (wanted(0.4)) {
    const choices = translatedFormat((v) => /%d/.test(v));
    if (choices.length > 0) {
      const { module, d, e } = rng.pick(choices);
      e.value = e.value.replace('%d', '%s');
      usedEntries.add(`${module.key}:${e.name}`);
      e.plant = plant.at('value', 'placeholder-mismatch', `${e.name} in ${module.folder} ${d.name}: %s where base has %d`);
    }
  }
  if (wanted(0.4)) {
    const choices = translatedFormat((v) => /%s/.test(v) && !/\$/.test(v));
    if (choices.length > 0) {
      const { module, d, e } = rng.pick(choices);
      e.value = `${e.value} (%2$s)`;
      usedEntries.add(`${module.key}:${e.name}`);
      e.plant = plant.at('value', 'placeholder-mismatch', `${e.name} in ${module.folder} ${d.name}: an extra %2$s`);
    }
  }
  if (wanted(0.4)) {
    const choices = project.modules.flatMap((module) =>
      [...module.main.dirs.values()]
        .filter((d) => d.name !== 'base' && d.readable && LANGUAGE[d.name]?.words)
        .flatMap((d) => entriesOf(d, 'string').filter((e) => e.kind === 'word' && !usedEntries.has(`${module.key}:${e.name}`)).map((e) => ({ module, d, e }))),
    );
    if (choices.length > 0) {
      const { module, d, e } = rng.pick(choices);
      e.value = '';
      usedEntries.add(`${module.key}:${e.name}`);
      e.plant = plant.at('value', 'empty-value', `${e.name} left empty in ${module.folder} ${d.name}`);
    }
  }
  if (wanted(0.4)) {
    const module = rng.pick(project.modules);
    const dirs = [...module.main.dirs.values()].filter((d) => d.readable && entriesOf(d, 'string').length >= 2);
    const d = rng.pick(dirs);
    const file = d.files.get('string.json');
    const original = rng.pick(file.entries.filter((e) => e.kind === 'word' && !usedEntries.has(`${module.key}:${e.name}`)));
    if (original) {
      const copy = entry(original.name, original.value, 'word');
      usedEntries.add(`${module.key}:${original.name}`);
      // The later of the two is in the same file, or in a second file of the folder that sorts after it.
      const second = rng.chance(0.5);
      copy.plant = plant.at('name', 'duplicate-entry', `${original.name} defined twice in ${module.folder} ${d.name}${second ? ' (string.json and strings_extra.json)' : ''}`);
      if (second) d.files.set('strings_extra.json', { type: 'string', entries: [copy], style: 'wide' });
      else file.entries.push(copy);
    }
  }
  if (wanted(0.4)) {
    const pairs = withLanguage(['zh_CN']);
    if (pairs.length > 0) {
      const { module } = rng.pick(pairs);
      const e = entry(`${module.key}_promo_banner`, '限时优惠', 'word');
      module.main.dirs.get('zh_CN').files.get('string.json').entries.push(e);
      e.plant = plant.at('name', 'extra-translation', `${e.name} defined only in ${module.folder} zh_CN`);
    }
  }
  if (wanted(0.2, 0.5)) {
    const module = rng.pick(project.modules);
    const file = module.main.dirs.get('base').files.get('color.json');
    const at = rng.int(file.entries.length - 1);
    file.entries[at].noComma = true;
    const next = file.entries[at + 1];
    next.plant = plant.at('brace', 'invalid-element-file', `the comma after ${file.entries[at].name} is missing in ${module.folder} base/element/color.json`);
  }
  if (wanted(0.2, 0.6)) {
    const name = rng.pick(['legacy_sync', 'archive', 'widgets', 'old_onboarding']);
    const made = plant('ignored-module', `module ${name} names a folder that does not exist`);
    project.ignored.push({ name, srcPath: `./features/${name}`, plant: made });
  }
  if (wanted(0.2, 0.6)) {
    const module = rng.pick(project.modules);
    const directory = newDirectory('en_us');
    directory.readable = false;
    addEntries(directory, 'string', entriesOf(module.main.dirs.get('base'), 'string').filter((e) => e.kind === 'word').slice(0, 2).map((e) => entry(e.name, e.value)), 'wide');
    module.main.dirs.set('en_us', directory);
    const made = plant('invalid-resource-directory', `en_us in ${module.folder}: a case typo of en_US`);
    made.path = `${project.rel}/${module.folder}/src/main/resources/en_us`;
    made.folder = true;
  }
}

// ---- writing ------------------------------------------------------------------------------------------

// A 1×1 PNG.
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000'.concat('1f15c4890000000d49444154789c6360f8cff01f0005fe02fea7d6a8d90000000049454e44ae426082'), 'hex');

function mediaContent(name, project) {
  if (name.endsWith('.png')) return PNG;
  if (name.endsWith('.svg')) return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><title>${name}</title><circle cx="12" cy="12" r="10"/></svg>\n`;
  return `${JSON.stringify({ v: '5.7.4', fr: 30, ip: 0, op: 60, w: 120, h: 120, nm: `${project.id} ${name}`, layers: [] })}\n`;
}

function writeRoot(files, rel, root, project) {
  for (const directory of root.dirs.values()) {
    for (const [name, file] of directory.files) {
      const at = `${rel}/${directory.name}/element/${name}`;
      files.set(at, renderElementFile(file, at));
    }
    for (const media of directory.media) files.set(`${rel}/${directory.name}/media/${media}`, mediaContent(media, project));
    for (const [name, value] of directory.profiles) files.set(`${rel}/${directory.name}/profile/${name}.json`, `${JSON.stringify(value, null, 2)}\n`);
  }
}

function projectProfile(project, rng) {
  // Half of the profiles are written as JSON with double quotes, half as JSON5 with bare keys.
  const json = rng.chance(0.5);
  const quote = json ? (k) => `"${k}"` : (k) => k;
  const q = json ? (v) => `"${v}"` : (v) => `'${v}'`;
  const lines = [line('{')];
  if (rng.chance(0.5)) lines.push(line(`  // ${project.label}: the app and its modules.`));
  lines.push(line(`  ${quote('app')}: {`), line(`    ${quote('signingConfigs')}: [],`), line(`    ${quote('products')}: [`), line('      {'));
  lines.push(line(`        ${quote('name')}: ${q('default')},`), line(`        ${quote('signingConfig')}: ${q('default')},`), line(`        ${quote('compatibleSdkVersion')}: ${q('5.0.0(12)')},`), line(`        ${quote('runtimeOS')}: ${q('ExampleOS')},`), line('      },'), line('    ],'));
  lines.push(line(`    ${quote('buildModeSet')}: [{ ${quote('name')}: ${q('debug')} }, { ${quote('name')}: ${q('release')} }],`), line('  },'), line(`  ${quote('modules')}: [`));
  const entries = project.modules.map((m) => ({ name: m.name, srcPath: `./${m.folder}`, app: m.kind === 'app' }));
  for (const ignored of project.ignored) entries.splice(1 + rng.int(entries.length), 0, { ...ignored, app: false });
  for (const e of entries) {
    if (e.app === false && rng.chance(0.2)) lines.push(line('    /* a library: it builds with the default target */'));
    lines.push(line('    {'), line(`      ${quote('name')}: ${q(e.name)},`));
    const src = line(`      ${quote('srcPath')}: ${q(e.srcPath)},`);
    src.plant = e.plant ?? null;
    lines.push(src);
    if (e.app) lines.push(line(`      ${quote('targets')}: [{ ${quote('name')}: ${q('default')}, ${quote('applyToProducts')}: [${q('default')}] }],`));
    lines.push(line('    },'));
  }
  lines.push(line('  ],'), line('}'));
  return lines;
}

function moduleProfile(module) {
  if (!module.targets) return `{\n  apiType: 'stageMode',\n  buildOption: {},\n}\n`;
  const targets = module.targets.map((t) => `    { name: '${t}' },`).join('\n');
  return `// Build settings of ${module.name}.\n{\n  apiType: 'stageMode',\n  buildOption: {},\n  targets: [\n${targets}\n  ],\n}\n`;
}

function ohPackage(name, description, dependencies, extra = {}) {
  const body = { name, version: '1.0.0', description, main: 'Index.ets', author: '', license: 'Apache-2.0', dependencies: Object.fromEntries(dependencies), ...extra };
  return `${JSON.stringify(body, null, 2)}\n`;
}

/** All files of one project, by path relative to the workspace folder. */
function writeProject(files, project, rng) {
  const p = project.rel;
  files.set(`${p}/build-profile.json5`, renderSource(projectProfile(project, rng), `${p}/build-profile.json5`));
  files.set(`${p}/oh-package.json5`, ohPackage(project.id, `${project.label}.`, [], { devDependencies: { '@example/unit': '^1.0.0' } }));
  files.set(`${p}/AppScope/app.json5`, `{\n  "app": {\n    "bundleName": "com.example.${project.id.replaceAll('_', '')}",\n    "vendor": "example",\n    "versionCode": 1000000,\n    "versionName": "1.0.0",\n    "icon": "$media:app_icon",\n    "label": "$string:app_name"\n  }\n}\n`);
  writeRoot(files, `${p}/AppScope/resources`, project.appScope, project);
  for (const module of project.modules) {
    const m = `${p}/${module.folder}`;
    files.set(`${m}/build-profile.json5`, moduleProfile(module));
    const registry = rng.sample(REGISTRY_DEPENDENCIES, 1 + rng.int(2));
    files.set(`${m}/oh-package.json5`, ohPackage(module.name, `The ${module.key} module.`, [...module.depSpecs, ...registry]));
    if (module.kind !== 'app') files.set(`${m}/Index.ets`, `export { ${capital(module.noun)}Card } from './src/main/ets/components/${capital(module.noun)}Card';\n`);
    writeRoot(files, `${m}/src/main/resources`, module.main, project);
    if (module.test) writeRoot(files, `${m}/src/deviceTest/resources`, module.test, project);
    for (const [rel, lines] of module.sources) files.set(`${m}/${rel}`, renderSource(lines, `${m}/${rel}`));
  }
}

/** Plans and writes the workspace into `outDir` (which must not exist); returns its manifest. */
export function generateAppWorkspace(outDir, options) {
  const rng = chooser(options.seed);
  const workspace = { projects: [], names: new Set() };
  let appIndex = 0;
  let sampleIndex = 0;
  for (let slot = 0; slot < options.apps; slot++) {
    if (slot % 3 === 1) {
      const collection = `samples_${String.fromCharCode(97 + Math.floor(slot / 3))}`;
      const count = 2 + rng.int(2);
      for (let k = 0; k < count; k++) {
        const spec = SAMPLES[sampleIndex++ % SAMPLES.length];
        const id = sampleIndex > SAMPLES.length ? `${spec.id}_${Math.ceil(sampleIndex / SAMPLES.length)}` : spec.id;
        workspace.projects.push(planProject({ id, rel: `${collection}/${id}`, label: spec.label, brand: spec.label, nouns: [spec.noun], sample: true }, options, rng));
      }
    } else {
      const spec = APPS[appIndex % APPS.length];
      const id = appIndex >= APPS.length ? `${spec.id}_${Math.floor(appIndex / APPS.length) + 1}` : spec.id;
      appIndex++;
      workspace.projects.push(planProject({ ...spec, id, rel: id, sample: false }, options, rng));
    }
  }
  // Every name defined anywhere, or written in a comment: a typo must be none of them.
  for (const project of workspace.projects) {
    for (const root of [project.appScope, ...project.modules.flatMap((m) => [m.main, m.test])]) {
      for (const key of rootKeys(root)) workspace.names.add(key.slice(key.indexOf(':') + 1));
    }
    for (const module of project.modules) {
      for (const suffix of ['old_title', 'old_label', 'old_caption', 'old_heading', 'old_summary', 'old_window_title', 'legacy_banner', 'legacy_header', 'promo_banner', 'extra_hint']) workspace.names.add(`${module.key}_${suffix}`);
    }
  }
  for (const project of workspace.projects) plantMistakes(project, workspace, rng);

  const files = new Map();
  for (const project of workspace.projects) writeProject(files, project, rng);
  files.set('README.md', `Generated app workspace: ${workspace.projects.length} projects (seed ${options.seed}).\n`);
  fs.mkdirSync(outDir, { recursive: true });
  let bytes = 0;
  const made = new Set();
  for (const rel of [...files.keys()].sort()) {
    const dir = path.dirname(path.join(outDir, rel));
    if (!made.has(dir)) {
      fs.mkdirSync(dir, { recursive: true });
      made.add(dir);
    }
    const content = files.get(rel);
    fs.writeFileSync(path.join(outDir, rel), content);
    bytes += Buffer.byteLength(content);
  }
  const planted = workspace.projects.flatMap((p) => p.plants);
  const lost = planted.find((m) => m.path === null || (m.line === null && !m.folder));
  if (lost) throw new Error(`planted mistake without a place: ${lost.what}`);
  const manifest = {
    generator: GENERATOR,
    digest: generatorDigest(),
    options,
    stats: {
      files: files.size,
      bytes,
      projects: workspace.projects.length,
      modules: workspace.projects.reduce((n, p) => n + p.modules.length, 0),
      elementFiles: [...files.keys()].filter((f) => f.includes('/element/')).length,
      sourceFiles: [...files.keys()].filter((f) => f.endsWith('.ets')).length,
    },
    planted: planted.map(({ ruleId, path: at, line: where, what }) => ({ ruleId, path: at, line: where, what })),
    notes: workspace.projects.flatMap((p) =>
      p.modules.flatMap((m) => m.noteFolders.map((folder) => ({ ruleId: 'invalid-resource-directory', path: `${p.rel}/${m.folder}/src/main/resources/${folder}`, line: null }))),
    ),
  };
  fs.writeFileSync(path.join(outDir, MANIFEST), `${JSON.stringify(manifest, null, 2)}\n`);
  return manifest;
}

// ---- command line -------------------------------------------------------------------------------------

function usage() {
  return [
    'usage: node bench/make-app-workspace.mjs OUT_DIR [--apps N] [--modules N] [--languages N] [--seed N] [--force] [--quiet]',
    '',
    ...Object.entries(OPTION_HELP).map(([k, v]) => `  --${k.padEnd(10)} ${v} (default ${DEFAULTS[k]})`),
    '  --force      replace OUT_DIR when this script wrote it before',
    '  --quiet      print nothing but errors',
  ].join('\n');
}

function main(argv) {
  const fail = (message) => {
    console.error(`make-app-workspace: ${message}\n\n${usage()}`);
    process.exit(2);
  };
  const numbers = Object.fromEntries(Object.keys(OPTION_HELP).map((k) => [k, { type: 'string' }]));
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      options: { ...numbers, force: { type: 'boolean' }, quiet: { type: 'boolean' }, help: { type: 'boolean', short: 'h' } },
    });
  } catch (error) {
    fail(error.message);
  }
  const { values, positionals } = parsed;
  if (values.help) {
    console.log(usage());
    return;
  }
  if (positionals.length !== 1) fail(positionals.length === 0 ? 'OUT_DIR is missing' : 'only one OUT_DIR');
  const options = { ...DEFAULTS };
  for (const key of Object.keys(OPTION_HELP)) {
    if (values[key] === undefined) continue;
    const value = Number(values[key]);
    if (!Number.isInteger(value) || value < 1) fail(`--${key} needs a whole number of at least 1`);
    options[key] = value;
  }
  const { force = false, quiet = false } = values;
  options.modules = Math.max(2, options.modules);
  options.languages = Math.min(LANGUAGES.length, options.languages);
  const out = path.resolve(positionals[0]);
  if (fs.existsSync(out)) {
    if (!force) fail(`${out} exists (--force replaces a workspace this script wrote)`);
    let ours = false;
    try {
      ours = JSON.parse(fs.readFileSync(path.join(out, MANIFEST), 'utf8')).generator === GENERATOR;
    } catch {
      ours = false;
    }
    if (!ours) fail(`${out} was not written by this script; not replacing it`);
    fs.rmSync(out, { recursive: true, force: true });
  }
  if (!quiet && out.split(path.sep).some((part) => part.startsWith('.'))) {
    console.error(`make-app-workspace: warning: ${out} lies in a hidden folder; a scan that prunes such names finds nothing there`);
  }
  const manifest = generateAppWorkspace(out, options);
  if (quiet) return;
  const byRule = {};
  for (const p of manifest.planted) byRule[p.ruleId] = (byRule[p.ruleId] ?? 0) + 1;
  console.log(`wrote ${out} (seed ${options.seed}): ${Object.entries(manifest.stats).map(([k, v]) => `${v} ${k}`).join(', ')}`);
  console.log(`planted ${manifest.planted.length} mistakes: ${Object.entries(byRule).map(([k, v]) => `${k} ${v}`).join(', ')}; ${manifest.notes.length} folders worth a note`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  main(process.argv.slice(2));
}
