// The game's messages as the page sees them: one WebSocket text frame is one
// message without its ending byte. A message is the command, "+", and fields
// joined by "+"; the last field is the whole rest, so names and chat may hold "+".

export const VERSION = "2.0.10";

// The command before the first "+" and the arguments after it; a message
// without "+" has an empty command and is ignored.
export function split(message) {
  const plus = message.indexOf("+");
  if (plus < 0) return { command: "", args: "" };
  return { command: message.slice(0, plus), args: message.slice(plus + 1) };
}

// The first count fields of the arguments, the last one taking what remains.
export function fields(args, count) {
  const out = [];
  let rest = args;
  for (let i = 0; i < count - 1; ++i) {
    const plus = rest.indexOf("+");
    if (plus < 0) break;
    out.push(rest.slice(0, plus));
    rest = rest.slice(plus + 1);
  }
  out.push(rest);
  while (out.length < count) out.push("");
  return out;
}

// The roll: every value is followed by "+", and only those count.
export function terminatedFields(args) {
  const parts = args.split("+");
  parts.pop();
  return parts;
}

// A decimal field; anything else makes the handler fail, as on the desktop.
export function number(field) {
  if (!/^[0-9]+$/.test(field)) throw new Error(`'${field}' is not a valid integer value`);
  return parseInt(field, 10);
}

export function build(command, ...values) {
  return command + "+" + values.map(String).join("+");
}
