// The main job: for now prints the QualifierType object and the analysis of a few directory names.
import { QualifierType, QualifierUtils } from '../lib/index.mjs';

console.log('QualifierType', QualifierType);
for (const name of ['zh_CN', 'en_US-phone-dark', 'mcc460_mnc00-vertical', 'xxldpi', 'notes']) {
  console.log(name, QualifierUtils.analyzeQualifier(name));
}
