// Very long and odd texts from JavaScript: Uri, qualifiers, a detector.
'use strict';
const { tessaly, emit, run } = require('./runtime.cjs');

run(async () => {
  const { Uri, QualifierUtils, ProjectDetector, Project } = tessaly;
  const long = 'a'.repeat(16 << 20);
  const path = '/' + 'dir/'.repeat(1 << 20) + 'x';
  const odd = ['\u0000', '/\u0000/x', '\ud800', '/\udfff\ud800', 'file:///\u0000%00', '%'.repeat(1000)];
  emit({
    parseLong: Uri.parse('http://h/' + long).path.length,
    fileLong: Uri.file(path).fsPath.length,
    dirnameLong: Uri.dirname(Uri.file(path)).fsPath.length,
    hostLong: Uri.parse('http://' + 'a.'.repeat(1 << 20) + 'b/').scheme,
    odd: odd.map((text) => [Uri.file(text).toString(), Uri.file(text).fsPath, Uri.parse(text).toString()]),
    qualifierLong: [QualifierUtils.analyzeQualifier(long).length, QualifierUtils.analyzeQualifier('zh_'.repeat(1 << 20)).length],
    validators: [QualifierUtils.isMccCode('mcc' + '0'.repeat(1 << 20) + '460'), QualifierUtils.isLanguageCode('\u0130'.repeat(1 << 20))],
    detector: Project.findAll(ProjectDetector.create('file:///nowhere/' + long.slice(0, 1 << 16))).length,
  });
});
