// QualifierUtils: the analysis of qualifier directory names and the validators behind it.
import test from 'node:test';
import assert from 'node:assert/strict';
import tessaly from './support/load.mjs';
import { expectThrows } from './support/errors.mjs';

const { QualifierUtils } = tessaly;

const analysed = (name) =>
  QualifierUtils.analyzeQualifier(name).map(({ qualifierType, qualifierValue }) => `${qualifierValue}:${qualifierType}`);

test('analyzeQualifier: names and their qualifiers in order', () => {
  const cases = [
    ['zh_CN', ['zh:LanguageCode', 'CN:RegionCode']],
    ['en_US-phone-dark', ['en:LanguageCode', 'US:RegionCode', 'phone:DeviceType', 'dark:ColorMode']],
    ['vertical-phone-dark-xxldpi', ['vertical:Orientation', 'phone:DeviceType', 'dark:ColorMode', 'xxldpi:ScreenDensity']],
    ['dark-phone', []],
    ['phone-phone', []],
    ['mcc460_mnc00', ['mcc460:MCC', 'mnc00:MNC']],
    ['mcc460_mnc00-zh_CN', ['mcc460:MCC', 'mnc00:MNC', 'zh:LanguageCode', 'CN:RegionCode']],
    ['mcc460_mnc00_zh_CN', ['mcc460:MCC', 'mnc00:MNC', 'zh:LanguageCode', 'CN:RegionCode']],
    ['mcc460_mnc00_', ['mcc460:MCC', 'mnc00:MNC']],
    ['mcc460_mnc04', []],
    ['mcc460', []],
    ['MCC460_MNC00', []],
    ['mcc460_zh_mnc00', []],
    ['CN', ['CN:RegionCode']],
    ['cn', []],
    ['TW', ['TW:LanguageCode']],
    ['es_ES', ['es:LanguageCode', 'ES:LanguageCode']],
    ['zh_TW', ['zh:LanguageCode', 'TW:LanguageCode']],
    ['zh_Hans_CN', ['zh:LanguageCode', 'Hans:LanguageCode', 'CN:RegionCode']],
    ['zh-CN', []],
    ['en-zh_CN', ['en:LanguageCode', 'zh:LanguageCode', 'CN:RegionCode']],
    ['phone-zh_CN', []],
    ['en_us', []],
    ['zh_CN_x1', []],
    ['DARK', ['DARK:ColorMode']],
    ['phone--dark', ['phone:DeviceType', 'dark:ColorMode']],
    ['-en-', ['en:LanguageCode']],
    ['', []],
    ['-', []],
    ['base', []],
    ['rawfile', []],
    ['resfile', []],
    ['xxldpi', ['xxldpi:ScreenDensity']],
    ['mcc460_mnc00-vertical', ['mcc460:MCC', 'mnc00:MNC', 'vertical:Orientation']],
    ['horizontal-vertical', []],
    ['en-vertical-zh_CN', []],
  ];
  for (const [name, expected] of cases) assert.deepEqual(analysed(name), expected, JSON.stringify(name));
});

test('analyzeQualifier: result objects have exactly qualifierType then qualifierValue', () => {
  const [first] = QualifierUtils.analyzeQualifier('zh_CN');
  assert.deepEqual(Object.keys(first), ['qualifierType', 'qualifierValue']);
  assert.deepEqual(first, { qualifierType: 'LanguageCode', qualifierValue: 'zh' });
});

test('validators: word lists and code tables', () => {
  const cases = [
    ['isColorMode', ['Dark', 'LIGHT', 'dark'], ['night', ' dark', 'dark ']],
    ['isDeviceType', ['2in1', 'TV', 'Wearable', 'car', 'tablet'], ['pc', 'tablet ']],
    ['isOrientation', ['Horizontal', 'vertical'], ['landscape']],
    ['isScreenDensity', ['ldpi', 'XXXLDPI', 'sdpi', 'mdpi'], ['hdpi', 'xhdpi', 'xxxxldpi']],
    ['isLanguageCode', ['zh', 'EN', 'tW', 'Zu', 'aa'], ['bh', 'zho', 'z', '', 'zh_CN', 'zh-CN']],
    ['isRegionCode', ['CN', 'US', 'GB', 'AX'], ['cn', 'UK', 'CHN', 'Cn']],
    ['isMccCode', ['mcc460', 'mcc+460', 'mcc0460', 'mcc4mcc60'], ['mcc', 'mcc-460', 'mcc 460', 'MCC460', 'mcc99999999999', 'mcc999']],
  ];
  for (const [method, yes, no] of cases) {
    for (const value of yes) assert.equal(QualifierUtils[method](value), true, `${method}(${JSON.stringify(value)})`);
    for (const value of no) assert.equal(QualifierUtils[method](value), false, `${method}(${JSON.stringify(value)})`);
  }
});

test('validators: numbers, and the network code before the country code', () => {
  assert.equal(QualifierUtils.isMcc(460), true);
  assert.equal(QualifierUtils.isMcc(461), true);
  assert.equal(QualifierUtils.isMcc(999), false);
  assert.equal(QualifierUtils.isMcc(0), false);
  assert.equal(QualifierUtils.isMnc(0, 460), true);
  assert.equal(QualifierUtils.isMnc(11, 460), true);
  assert.equal(QualifierUtils.isMnc(460, 0), false);
  assert.equal(QualifierUtils.isMnc(4, 460), false);
  assert.equal(QualifierUtils.isMnc(501, 257), true);
  assert.equal(QualifierUtils.isMncCode('mnc00', 460), true);
  assert.equal(QualifierUtils.isMncCode('mnc000', 460), true);
  assert.equal(QualifierUtils.isMncCode('mnc00', 213), false);
  assert.equal(QualifierUtils.isMncCode('MNC00', 460), false);
});

test('validators: Unicode case mappings, not ASCII shortcuts', () => {
  // U+212A KELVIN SIGN lowercases to k; U+0130 lowercases to i followed by a combining dot.
  assert.equal(QualifierUtils.isColorMode('DAR\u212A'), true);
  assert.equal(QualifierUtils.isOrientation('HOR\u0130ZONTAL'), false);
  // The first character is uppercased and the rest lowercased by the Unicode mappings: k + KELVIN SIGN is
  // Kk (a language code), while a leading KELVIN SIGN stays itself; a dotless i uppercases to I.
  assert.equal(QualifierUtils.isLanguageCode('k\u212A'), true);
  assert.equal(QualifierUtils.isLanguageCode('\u212Ak'), false);
  assert.equal(QualifierUtils.isLanguageCode('\u0131t'), true);
});

test('argument errors', () => {
  expectThrows([
    [() => QualifierUtils.analyzeQualifier(), null, 'StringExpected'],
    [() => QualifierUtils.analyzeQualifier(5), null, 'StringExpected'],
    [() => QualifierUtils.isColorMode(), null, 'StringExpected'],
    [() => QualifierUtils.isMcc('460'), null, 'NumberExpected'],
    [() => QualifierUtils.isMncCode('mnc00'), null, 'NumberExpected'],
  ]);
});
