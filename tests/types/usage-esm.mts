// The ES module view of the package: the default export is the whole module, as lib/index.mjs has it.
import tessaly, { QualifierType, Uri } from 'tessaly';

const uri: Uri = tessaly.Uri.file('/ws');
const same: boolean = uri.isEqual(Uri.file('/ws'));
const kind: 'MCC' = tessaly.QualifierType.MCC;
const other: typeof QualifierType = tessaly.QualifierType;
export const checked = [same, kind, other];
