// The page's parts that show the state of the turn: whose turn, the throw count,
// the buttons the player may use now, the winner, the watchers, and why the game
// ended.

const $ = (id) => document.getElementById(id);

export class View {
  constructor() {
    this.turn = $("turn");
    this.throws = $("throws");
    this.buttons = {
      start: $("startGame"),
      startTeam: $("startTeamGame"),
      throw: $("throw"),
      autoplace: $("autoplace"),
      justWatch: $("justWatch"),
    };
    this.winnerLine = $("winner");
    this.watcherBox = $("watchers");
    this.watcherList = $("watcherList");
    this.endedLine = $("ended");
    this.silentLine = $("silent");
    this.joinForm = $("join");
    this.joinButton = $("joinButton");
  }

  setTurn(text) {
    this.turn.textContent = text;
  }

  setThrows(n) {
    this.throws.textContent = `Throws: ${n}`;
  }

  show(button, visible) {
    this.buttons[button].hidden = !visible;
  }

  visible(button) {
    return !this.buttons[button].hidden;
  }

  setWatching(on) {
    this.buttons.justWatch.setAttribute("aria-pressed", String(on));
  }

  watching() {
    return this.buttons.justWatch.getAttribute("aria-pressed") === "true";
  }

  setWinner(text) {
    this.winnerLine.textContent = text;
    this.winnerLine.hidden = text === "";
  }

  // The watchers, each as the seat, ": " and the name.
  addWatcher(entry) {
    const li = document.createElement("li");
    li.textContent = entry;
    this.watcherList.append(li);
    this.watcherBox.hidden = false;
  }

  removeWatcher(entry) {
    const li = [...this.watcherList.children].find((e) => e.textContent === entry);
    if (!li) return false;
    li.remove();
    this.watcherBox.hidden = this.watcherList.childElementCount === 0;
    return true;
  }

  clearWatchers() {
    this.watcherList.replaceChildren();
    this.watcherBox.hidden = true;
  }

  setSilent(silent) {
    this.silentLine.hidden = !silent;
  }

  // Seated, or not (before joining and after the end, with the reason).
  seated(yes, ended = "") {
    document.body.classList.toggle("seated", yes);
    if (yes) document.body.classList.add("joined");
    this.joinForm.hidden = yes;
    this.endedLine.textContent = ended;
    this.endedLine.hidden = ended === "";
    if (!yes) for (const b of Object.values(this.buttons)) b.hidden = true;
  }
}
