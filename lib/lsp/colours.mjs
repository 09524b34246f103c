// Colour values as element files write them: `#rgb`, `#argb`, `#rrggbb` and `#aarrggbb` (alpha first),
// read into channels from 0 to 1 and written back in the notation they came in.

const HEX = /^#([\da-f]{3}|[\da-f]{4}|[\da-f]{6}|[\da-f]{8})$/i;

/** The channels of a colour value, or null for a text that is none. */
export function parseColour(text) {
  const match = HEX.exec(text);
  if (!match) return null;
  let digits = match[1];
  if (digits.length <= 4) digits = [...digits].map((d) => d + d).join('');
  if (digits.length === 6) digits = `ff${digits}`;
  const channel = (at) => parseInt(digits.slice(at, at + 2), 16) / 255;
  return { alpha: channel(0), red: channel(2), green: channel(4), blue: channel(6) };
}

/**
 * A colour written in the notation of `like` (a colour value): as short when every channel fits one
 * digit, with alpha when `like` has it or the colour is not opaque, in the letter case of `like`.
 */
export function formatColour(colour, like = '#rrggbb') {
  const byte = (value) => Math.max(0, Math.min(255, Math.round(value * 255)));
  const channels = [colour.alpha, colour.red, colour.green, colour.blue].map(byte);
  const digits = like.length - 1;
  const withAlpha = digits === 4 || digits === 8 || channels[0] !== 255;
  const used = withAlpha ? channels : channels.slice(1);
  const short = (digits === 3 || digits === 4) && used.every((c) => c % 17 === 0);
  const text = used.map((c) => (short ? (c / 17).toString(16) : c.toString(16).padStart(2, '0'))).join('');
  const upper = /[A-F]/.test(like) || !/[a-f]/.test(like.slice(1));
  return `#${upper ? text.toUpperCase() : text}`;
}
