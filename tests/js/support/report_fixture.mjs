// Workspaces for the tests of `tessaly report`: a small one whose every coverage number is known, and a
// wide one (many entries in many languages) for the grid of the page.
const json = (value) => `${JSON.stringify(value, null, 2)}\n`;
const strings = (pairs) => json({ string: pairs.map(([name, value, attr]) => ({ name, value, ...(attr ? { attr } : {}) })) });

const RES = 'shop/entry/src/main/resources';

/**
 * One product (shop/entry, target default) with base texts greeting, farewell, count (%d) and the plural
 * items to translate (size "16px" has nothing to translate, brand is translatable: false), and:
 * fr: greeting, count with %s (placeholder-mismatch), promo (extra-translation), no plural;
 * fr-wearable: farewell, the rest from fr; zh_CN: everything; en_US: greeting (the rest is English).
 */
export const SHOP = {
  'shop/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }\n",
  'shop/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }\n",
  'shop/entry/src/main/ets/pages/Index.ets': "Text($r('app.string.greeting'))\nText($r('app.string.welcome_back'))\n",
  [`${RES}/base/element/string.json`]: strings([
    ['greeting', 'Welcome'],
    ['farewell', 'Goodbye'],
    ['count', '%d items in the basket'],
    ['size', '16px'],
    ['brand', 'Shop', { translatable: false }],
  ]),
  [`${RES}/base/element/plural.json`]: json({
    plural: [{ name: 'items', value: [{ quantity: 'one', value: '%d item' }, { quantity: 'other', value: '%d items' }] }],
  }),
  [`${RES}/fr/element/string.json`]: strings([
    ['greeting', 'Bienvenue'],
    ['count', '%s articles dans le panier'],
    ['promo', 'Soldes'],
  ]),
  [`${RES}/fr-wearable/element/string.json`]: strings([['farewell', 'Au revoir']]),
  [`${RES}/zh_CN/element/string.json`]: strings([
    ['greeting', '欢迎'],
    ['farewell', '再见'],
    ['count', '购物车里有 %d 件'],
  ]),
  [`${RES}/zh_CN/element/plural.json`]: json({
    plural: [{ name: 'items', value: [{ quantity: 'one', value: '%d 件' }, { quantity: 'other', value: '%d 件' }] }],
  }),
  [`${RES}/en_US/element/string.json`]: strings([['greeting', 'Welcome!']]),
};

export const SHOP_PRODUCT = 'shop/entry#default';
export const SHOP_FILES = { fr: `${RES}/fr/element/string.json`, zh_CN: `${RES}/zh_CN/element/string.json` };
export { strings };

/** Language directory names: languages by regions, as many as asked (at most 100). */
function languageNames(count) {
  const languages = ['fr', 'de', 'es', 'it', 'pt', 'nl', 'sv', 'da', 'fi', 'pl'];
  const regions = ['FR', 'DE', 'ES', 'IT', 'PT', 'NL', 'SE', 'DK', 'FI', 'PL'];
  const names = [];
  for (const language of languages) for (const region of regions) names.push(`${language}_${region}`);
  return names.slice(0, count);
}

/**
 * One product with `entries` base strings and `languages` language directories, each translating every
 * entry but every seventh.
 */
export function wideWorkspace(entries, languages) {
  const tree = {
    'wide/build-profile.json5': "{ app: {}, modules: [{ name: 'entry', srcPath: './entry' }] }\n",
    'wide/entry/build-profile.json5': "{ targets: [{ name: 'default' }] }\n",
  };
  const names = Array.from({ length: entries }, (_, i) => `entry_${i}`);
  tree['wide/entry/src/main/resources/base/element/string.json'] = strings(names.map((name, i) => [name, `Label number ${i} of the list`]));
  for (const [l, language] of languageNames(languages).entries()) {
    const kept = names.filter((_, i) => (i + l) % 7 !== 0);
    tree[`wide/entry/src/main/resources/${language}/element/string.json`] = strings(kept.map((name, i) => [name, `Étiquette ${language} ${i}`]));
  }
  return tree;
}
