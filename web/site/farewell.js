// What a player reads when his game ends: the window's own words.

export const FULL = "Game is full";
export const LOST = "The connection to the host was lost.";
export const SILENT = "The host is not answering.";

// The host's CMD_goodbye reason in words.
export function forReason(reason) {
  if (reason === "removed") return "The host removed you from the game.";
  if (reason === "barred") return "The host removed you from this table.";
  return "The host has closed the game.";
}

export function unreachable(place) {
  return `Could not reach a game at ${place}: no answer.`;
}
