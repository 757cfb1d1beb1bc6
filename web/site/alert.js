// A player whose tab is in the background learns that the game waits for him:
// a short call, and the tab's title says so until he looks at the tab again.

const TITLE = "Quivelo";
const YOUR_TURN = "Your turn \u2014 Quivelo";

const call = new Audio("sounds/yourturn.wav");
call.preload = "auto";

document.addEventListener("visibilitychange", () => {
  if (!document.hidden) document.title = TITLE;
});

export function yourTurn() {
  if (!document.hidden) return;
  document.title = YOUR_TURN;
  call.currentTime = 0;
  call.play().catch(() => {});  // a browser may refuse sound before any click
}
