// The text form of a colour in chat lines, read as the window reads it: a name,
// "$" and hex digits, or a decimal number, each 0x00BBGGRR; 0x80000000 + n is the
// desktop's colour for role n. Anything unreadable shows white.

const NAMED = {
  clblack: 0x000000, clmaroon: 0x000080, clgreen: 0x008000, clolive: 0x008080,
  clnavy: 0x800000, clpurple: 0x800080, clteal: 0x808000, clgray: 0x808080,
  clsilver: 0xc0c0c0, clred: 0x0000ff, cllime: 0x00ff00, clyellow: 0x00ffff,
  clblue: 0xff0000, clfuchsia: 0xff00ff, claqua: 0xffff00, clwhite: 0xffffff,
  clnone: 0x1fffffff,
};

const ROLES = ["clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
  "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder",
  "clInactiveBorder", "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace",
  "clBtnShadow", "clGrayText", "clBtnText", "clInactiveCaptionText", "clBtnHighlight",
  "cl3DDkShadow", "cl3DLight", "clInfoText", "clInfoBk"];

// The classic desktop scheme, for the roles above in order (0x00BBGGRR).
const DESKTOP = [0xc8c8c8, 0x000000, 0xd1b499, 0xdbcdbf, 0xf0f0f0, 0xffffff, 0x646464,
  0x000000, 0x000000, 0x000000, 0xb4b4b4, 0xfcf7f4, 0xababab, 0xff9933, 0xffffff, 0xf0f0f0,
  0xa0a0a0, 0x6d6d6d, 0x000000, 0x544e43, 0xffffff, 0x696969, 0xe3e3e3, 0x000000, 0xe1ffff];

const SYSTEM = 0x80000000;
ROLES.forEach((name, i) => (NAMED[name.toLowerCase()] = SYSTEM + i));

function value(text) {
  const named = NAMED[text.toLowerCase()];
  if (named !== undefined) return named;
  if (/^\$[0-9a-fA-F]{1,8}$/.test(text)) return parseInt(text.slice(1), 16);
  if (/^[+-]?[0-9]+$/.test(text)) {
    const n = parseInt(text, 10);
    if (n >= -0x80000000 && n <= 0x7fffffff) return n >>> 0;
  }
  return undefined;
}

export function toCss(text) {
  let c = value(text);
  if (c !== undefined && c >= SYSTEM && c - SYSTEM < DESKTOP.length) c = DESKTOP[c - SYSTEM];
  else if (c === undefined || c > 0xffffff) c = 0xffffff;
  return `rgb(${c & 0xff}, ${(c >> 8) & 0xff}, ${(c >> 16) & 0xff})`;
}

// The colours of the window's own lines, and of what this player writes.
export const SYSTEM_LINE = "rgb(192, 192, 192)";
export const START_LINE = "rgb(0, 255, 0)";
export const WATCHING_LINE = "rgb(156, 152, 120)";
export const CHAT_COLOUR = "clLime";
export const ACTION_COLOUR = "clWhite";
