// An ElementJsonFileReference read through its getters into the plain object entriesOfText
// (lib/internal.cjs) gives for the same entry, members in the same order.
export function plainEntry(ref) {
  return {
    type: ref.getElementType(),
    fullType: ref.getFullElementType(),
    name: ref.getNameText(),
    nameFullText: ref.getNameFullText(),
    value: ref.getValueText(),
    valueFullText: ref.getValueFullText(),
    nameStart: ref.getNameStart(),
    nameEnd: ref.getNameEnd(),
    valueStart: ref.getValueStart(),
    valueEnd: ref.getValueEnd(),
  };
}
