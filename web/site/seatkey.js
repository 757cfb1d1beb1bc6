// The key the host gave this browser for its seat, kept for that host and port
// only, so that after a reload or a lost connection the player claims his seat
// (and card) back. Nothing but a short hex key is kept or sent.

const MAX_KEY = 64;

function place() {
  return `quivelo.seatkey ${location.host}`;
}

function isKey(key) {
  return typeof key === "string" && key.length <= MAX_KEY && /^[0-9a-fA-F]+$/.test(key);
}

export function load() {
  try {
    const key = localStorage.getItem(place());
    return isKey(key) ? key : "";
  } catch {
    return "";  // storage turned off: no claim, an ordinary seat
  }
}

export function save(key) {
  if (!isKey(key)) return;
  try {
    localStorage.setItem(place(), key);
  } catch {
    // Failing to keep it costs only the claim.
  }
}
