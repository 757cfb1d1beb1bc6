import { Chat } from "./chat.js";
import { Connection } from "./connection.js";
import { DiceBoard } from "./dice.js";
import * as farewell from "./farewell.js";
import { Game } from "./game.js";
import * as keys from "./keys.js";
import { Liveness } from "./liveness.js";
import { Table } from "./table.js";
import { View } from "./view.js";

// Puts the page together: the parts, the join form and the controls.
const $ = (id) => document.getElementById(id);
const NAME_KEY = "quivelo.name";
// Set while this tab sits at the table, so that a reload sits down again.
const SEATED_KEY = "quivelo.seated";

const view = new View();
const connection = new Connection((m) => game.received(m), (why) => ended(why));
const liveness = new Liveness(
  () => game.loggedin && game.send("CMD_areyouthere", game.myseat),
  (silent) => view.setSilent(silent));
const table = new Table($("cards"));
const dice = new DiceBoard($("dice"), $("darts"), $("dartboard"), (die) => game.pick(die));
const chat = new Chat($("chatLog"), $("chat"), (command, text, colour) => {
  if (game.loggedin) game.send(command, game.myseat, `${text}|${colour}`);
});
const game = new Game({ table, dice, chat, view, connection, liveness });

function storage(kind) {
  try {
    return kind === "local" ? localStorage : sessionStorage;
  } catch {
    return null;  // storage turned off: nothing is remembered
  }
}

function join() {
  const name = $("name").value.trim();
  if (name === "") return;
  storage("local")?.setItem(NAME_KEY, name);
  storage("session")?.setItem(SEATED_KEY, "1");
  game.reset(name);
  view.seated(true);
  connection.open();
}

function ended(why) {
  // Only a lost connection is worth sitting down again for after a reload.
  if (why !== farewell.LOST) storage("session")?.removeItem(SEATED_KEY);
  game.ended(why);
  $("name").focus();
}

$("join").addEventListener("submit", (e) => {
  e.preventDefault();
  join();
});
$("startGame").addEventListener("click", () => game.start("n"));
$("startTeamGame").addEventListener("click", () => game.start("t"));
$("throw").addEventListener("click", () => game.throwDarts());
$("autoplace").addEventListener("click", () => game.autoplace());
$("justWatch").addEventListener("click", () => game.justWatch());
keys.listen({
  throw: () => game.throwDarts(),
  autoplace: () => game.autoplace(),
  step: (by) => dice.step(by),
  place: () => dice.chosen() && game.pick(dice.chosen()),
});

$("name").value = storage("local")?.getItem(NAME_KEY) ?? "";
view.seated(false);
document.body.classList.add("ready");
if ($("name").value && storage("session")?.getItem(SEATED_KEY)) join();
