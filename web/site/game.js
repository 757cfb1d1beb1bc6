import * as alert from "./alert.js";
import * as colours from "./colours.js";
import * as farewell from "./farewell.js";
import { VERSION, build, fields, number, split, terminatedFields } from "./protocol.js";
import * as seatkey from "./seatkey.js";
import { Table } from "./table.js";

const WAITING = Table.WAITING;
const isPlayerSeat = (seat) => seat >= 1 && seat <= 4;

// The player's side of the game: the client state, the host's messages applied to
// the page one at a time, and the player's requests. As in the window, nothing on
// the board changes on a click of its own: the page asks, and shows what the host
// announces, so every seat sees the same board.
export class Game {
  constructor({ table, dice, chat, view, connection, liveness }) {
    Object.assign(this, { table, dice, chat, view, connection, liveness });
    this.handlers = {
      CMD_sendlogininfo: (d) => this.sendlogininfo(d),
      CMD_chat: (d) => this.chat.received(d),
      CMD_action: (d) => this.chat.received(d),
      CMD_newplayerinfo: (d) => this.newplayerinfo(d),
      CMD_existingplayers: (d) => this.newplayerinfo(d),
      CMD_playerdisconnected: (d) => this.playerdisconnected(d),
      CMD_startgame: (d) => this.startgame(d),
      CMD_nextplayer: (d) => this.nextplayer(d),
      CMD_thedart: (d) => this.thedart(d),
      CMD_placedice: (d) => this.placedice(d),
      CMD_endturn: (d) => this.endturn(d),
      CMD_winner: (d) => this.winner(d),
      CMD_full: () => this.connection.end(farewell.FULL),
      CMD_havewrongversion: (d) =>
        this.notice(`${d} has a different version of the game then you.`),
      CMD_wrongversion: () => this.notice("You have a different version then the host."),
      CMD_loadboard: (d) => this.loadboard(d),
      CMD_justwatching: (d) => this.justwatching(d),
      CMD_goodbye: (d) => this.connection.closing(farewell.forReason(d)),
      CMD_iamhere: () => this.liveness.answered(),
      CMD_seatkey: (d) => this.seatkey(d),
      CMD_winningseats: (d) => this.winningseats(d),
      CMD_throwcount: (d) => this.throwcount(d),
    };
    this.reset("");
  }

  // A new connection: nothing is known until the host speaks.
  reset(loginname) {
    Object.assign(this, {
      loginname, myname: loginname, myseat: 0, loggedin: false, turnseat: 0,
      gameon: false, gameover: false, teamgame: false, throws: 0,
      askedTeam: false, winningSeats: [],
    });
    for (let seat = 1; seat <= 4; ++seat) this.table.setName(seat, WAITING);
    this.clearall();
    this.table.startGame(false);
    this.view.clearWatchers();
    this.view.setWinner("");
    this.view.setTurn("");
    this.view.setThrows(0);
  }

  received(message) {
    this.liveness.heard();
    const { command, args } = split(message);
    const handler = Object.hasOwn(this.handlers, command) ? this.handlers[command] : null;
    if (!handler) return;
    try {
      handler(args);
    } catch (e) {
      console.warn(`${command}: ${e.message}`);  // the message is lost, the game goes on
    }
  }

  send(command, ...values) {
    this.connection.send(build(command, ...values));
  }

  notice(text, colour = colours.SYSTEM_LINE) {
    this.chat.add(text, colour);
  }

  ownTurn() {
    return this.turnseat !== 0 && this.table.name(this.turnseat) === this.myname;
  }

  // ---- seating ----------------------------------------------------------------

  sendlogininfo(d) {
    this.myseat = number(fields(d, 1)[0]);
    this.loggedin = true;
    // Whoever sits in seat 1 starts the games.
    this.view.show("start", this.myseat === 1);
    this.view.show("startTeam", this.myseat === 1);
    this.view.show("justWatch", isPlayerSeat(this.myseat));
    // Back at this table: claim the seat the host gave a key for, card and all.
    const key = seatkey.load();
    if (key) this.send("CMD_comeback", this.myseat, key);
    this.send("CMD_logininfo", this.myseat, VERSION, this.loginname);
    this.liveness.start();
  }

  seatkey(d) {
    const [seat, key] = fields(d, 2);
    if (number(seat) === this.myseat) seatkey.save(key);
  }

  newplayerinfo(d) {
    const [seatText, name] = fields(d, 2);
    const seat = number(seatText);
    if (seat < 1) return;
    if (seat === this.myseat) {
      // The host may have changed the name; the turn display compares with its own.
      this.myname = name;
      this.notice("You are Connected.");
    } else {
      this.notice(`${name} is Connected.`);
    }
    if (!isPlayerSeat(seat)) {
      this.view.addWatcher(`${seat}: ${name}`);
      this.notice(seat === this.myseat ? "You are spying." : `${name} is spying.`);
    } else {
      this.table.setName(seat, name);
    }
  }

  playerdisconnected(d) {
    const [seatText, name] = fields(d, 2);
    const seat = number(seatText);
    if (seat === this.myseat) this.loggedin = false;  // the close follows
    if (seat < 1) return;
    if (!isPlayerSeat(seat)) {
      if (this.view.removeWatcher(`${seat}: ${name}`)) this.notice(`${name} has left.`);
      return;
    }
    const caption = this.table.name(seat);
    if (caption !== WAITING && caption !== "Vuzi") this.notice(`${caption} disconnected.`);
    this.table.setName(seat, seat === 2 ? "Vuzi" : WAITING);
    this.table.setWatching(seat, false);
    if (this.gameover) this.table.leftAfterGame(seat);
  }

  loadboard(d) {
    const [seat, n, marks, score] = fields(d, 4);
    const s = number(seat), card = number(n);
    if (!isPlayerSeat(s) || card < 15 || card > 21) return;
    this.table.setMark(s, card, number(marks));
    this.table.setScore(s, score);
    // The host sends seat 2's card even when nobody sits there: the computer plays it.
    if (s === 2 && this.table.name(2) === WAITING) this.table.setName(2, "Vuzi");
  }

  justwatching(d) {
    const [seatText, flag] = fields(d, 2);
    const seat = number(seatText);
    if (!isPlayerSeat(seat)) return;
    const watching = flag === "1";
    if (seat === this.myseat) this.view.setWatching(watching);
    const name = this.table.name(seat);
    this.notice(name + (watching ? " is just watching" : " now playing again"),
      colours.WATCHING_LINE);
    this.table.setWatching(seat, watching);
  }

  // The board reset of a game start: empty cards and darts, nobody watching.
  clearall() {
    this.table.reset();
    this.view.setWatching(false);
    this.dice.clear();
  }

  // ---- turns ------------------------------------------------------------------

  startgame(d) {
    const [seatText, kind] = fields(d, 2);
    const seat = number(seatText);
    this.throws = 0;
    this.teamgame = kind === "t";
    this.gameover = false;
    this.gameon = true;
    this.table.startGame(this.teamgame);
    this.view.setThrows(0);
    this.view.setWinner("");
    this.clearall();
    this.notice(this.table.name(seat) +
      (this.teamgame ? " has started a TEAM game." : " has started a game."));
    const asked = this.askedTeam;
    this.askedTeam = false;
    if (asked && !this.teamgame && seat === this.myseat)
      this.notice("A team game needs four players; this is a normal game.");
    if (this.table.name(2) === WAITING) this.table.setName(2, "Vuzi");
  }

  nextplayer(d) {
    const seat = number(fields(d, 1)[0]);
    if (!isPlayerSeat(seat)) return;
    this.dice.clear();
    this.turnseat = seat;
    this.gameon = true;  // a newcomer learns of a running game here
    this.table.showMover(seat);
    if (seat === this.myseat) this.view.setThrows(++this.throws);
    // Names, not seats, decide: a player whose turn the host plays still sees his turn.
    const mine = this.ownTurn();
    this.view.setTurn(mine ? "Your Turn." : `${this.table.name(seat)}'s turn.`);
    this.view.show("throw", mine);
    this.view.show("autoplace", false);
    if (mine) alert.yourTurn();
  }

  throwcount(d) {
    const [seat, turns] = fields(d, 2);
    if (number(seat) !== this.myseat) return;
    this.throws = Math.max(0, number(turns));
    this.view.setThrows(this.throws);
  }

  thedart(d) {
    const values = terminatedFields(d).map(number);
    this.view.show("throw", false);
    // The roll of the player's own turn, whoever asked for it: he may place the rest.
    if (this.ownTurn()) this.view.show("autoplace", true);
    this.dice.roll(values);
  }

  placedice(d) {
    const f = fields(d, 5);
    const seat = number(f[0]), value = f[1];
    const die = number(f[2]), dart = number(f[3]), position = number(f[4]);
    if (die < 1 || die > 12 || dart < 1 || dart > 3 || position < 1 || position > 4) return;
    if (position === 4) this.table.postscore(seat, value);
    this.dice.place(die, dart, position, value);
  }

  endturn(d) {
    const [seatText, scoreText, d1, d2, d3] = fields(d, 5);
    const seat = number(seatText), score = number(scoreText);
    if (!isPlayerSeat(seat)) return;
    this.table.setScore(seat, String(score));
    // One line a turn: a team game's second end of turn, for the partner, adds none.
    if (seat === this.turnseat)
      this.notice(`${this.table.name(seat)}: ${d1}, ${d2}, ${d3} - score ${score}`);
  }

  winningseats(d) {
    this.winningSeats = d.split("+").map(number).filter(isPlayerSeat).slice(0, 4);
  }

  winner(names) {
    let seats = this.winningSeats;
    const named = seats.length > 0;
    this.winningSeats = [];
    if (!named) {
      const winners = names.split(" and ");
      seats = [1, 2, 3, 4].filter((s) => winners.includes(this.table.name(s)));
    }
    this.view.show("autoplace", false);
    this.view.show("throw", false);
    this.table.showWinners(seats);
    this.gameover = true;
    this.gameon = false;
    this.view.setTurn("Game over.");
    const team = named ? seats.length > 1 : names.includes(" and ");
    const text = names + (team ? " have Won the Game!" : " has Won the Game!");
    this.notice(text);
    this.view.setWinner(text);
  }

  // ---- requests -----------------------------------------------------------------

  start(kind) {
    if (!this.loggedin) {
      this.notice("You are not connected");
      return;
    }
    this.askedTeam = kind === "t";
    this.send("CMD_startgame", this.myseat, kind);
  }

  throwDarts() {
    if (!this.view.visible("throw")) return;  // offered once, on the own turn
    this.dice.clear();
    this.send("CMD_throwdarts", this.myseat);
    this.view.show("throw", false);
    this.view.show("autoplace", true);
  }

  pick(die) {
    if (!this.dice.isClickable(die) || this.turnseat !== this.myseat) return;
    const free = this.dice.firstFree();
    if (free && this.loggedin) this.send("CMD_placedice", this.myseat, die, ...free);
  }

  autoplace() {
    if (this.turnseat === this.myseat && this.loggedin) this.send("CMD_autoplace", this.myseat);
  }

  justWatch() {
    if (!this.loggedin || !isPlayerSeat(this.myseat)) return;
    this.send("CMD_justwatch", this.myseat, this.view.watching() ? "2" : "1");
  }

  // The connection ended, for the reason given.
  ended(reason) {
    this.loggedin = false;
    this.liveness.stop();
    this.notice(reason);
    this.view.seated(false, reason);
  }
}
