// Text for a terminal that a repository cannot steer: the names and paths printed come from the files on
// disk, and a control character in one (an escape sequence in a folder name) would clear the screen or
// set the window title. Every such character is written as an escape instead: C0 controls, DEL, C1
// controls, and the bidirectional overrides and isolates that reorder what is shown.
const UNSAFE = /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/;
const ALL_UNSAFE = new RegExp(UNSAFE.source, 'g');

const escape = (character) => {
  const code = character.charCodeAt(0);
  return code < 0x100 ? `\\x${code.toString(16).padStart(2, '0')}` : `\\u${code.toString(16).padStart(4, '0')}`;
};

/** The text with every control character written as \xNN or \uNNNN. */
export function safeText(text) {
  return UNSAFE.test(text) ? text.replace(ALL_UNSAFE, escape) : text;
}

/** The same for a message of several lines: its line breaks are kept. */
export function safeLines(text) {
  return text.split('\n').map(safeText).join('\n');
}
