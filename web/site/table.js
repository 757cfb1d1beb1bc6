// The four score cards: each seat's name, score and marks on 15 to 20 and the
// bull, the eyes of a player who is just watching, a team letter in a team game,
// and a frame round the seat to move (round the winners once the game is won).

const WAITING = "<Waiting>";
const HEADINGS = ["15", "16", "17", "18", "19", "20", "bull"];
const CLOSED = 3;
const BULL = 6;

function element(tag, className, parent) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (parent) parent.append(e);
  return e;
}

function picture(src, parent) {
  const img = element("img", "", parent);
  img.src = src;
  img.alt = "";
  return img;
}

class Card {
  constructor(seat, parent) {
    this.seat = seat;
    this.root = element("article", "card", parent);
    this.root.id = `card${seat}`;
    const who = element("div", "who", this.root);
    this.name = element("span", "name", who);
    this.team = element("span", "team", who);
    this.team.hidden = true;
    this.eyes = picture("images/eyes.jpg", who);
    this.eyes.className = "eyes";
    this.eyes.alt = "just watching";
    this.eyes.hidden = true;
    this.score = element("span", "score", who);
    this.grid = element("div", "marks", this.root);
    this.grid.setAttribute("role", "img");
    for (const h of HEADINGS) picture(`images/card${h}.jpg`, this.grid);
    this.lights = HEADINGS.map(() => picture("images/mark0.jpg", this.grid));
    this.marks = new Array(7).fill(0);
    this.setName(WAITING);
    this.setScore("0");
  }

  setName(name) {
    this.name.textContent = name;
    this.root.classList.toggle("empty", name === WAITING);
    this.describe();
  }

  setScore(text) {
    this.score.textContent = text;
    this.describe();
  }

  setMark(column, marks) {
    this.marks[column] = Math.max(0, Math.min(CLOSED, marks));
    this.lights[column].src = `images/mark${this.marks[column]}.jpg`;
    this.describe();
  }

  describe() {
    const marks = this.marks.map((m, c) => {
      const number = c === BULL ? "Bull" : String(15 + c);
      return `${number}: ${m >= CLOSED ? "closed" : m === 1 ? "1 mark" : `${m} marks`}`;
    });
    this.grid.setAttribute("aria-label", marks.join(", "));
  }
}

export class Table {
  constructor(root) {
    this.cards = [1, 2, 3, 4].map((seat) => new Card(seat, root));
  }

  card(seat) {
    return this.cards[seat - 1];
  }

  name(seat) {
    return seat >= 1 && seat <= 4 ? this.card(seat).name.textContent : "";
  }

  setName(seat, name) {
    this.card(seat).setName(name);
  }

  // The board reset at a game start: empty cards, nobody watching.
  reset() {
    for (const card of this.cards) {
      for (let c = 0; c < 7; ++c) card.setMark(c, 0);
      card.setScore("0");
      card.eyes.hidden = true;
    }
  }

  // A completed dart of a seat: one mark ("dBull" two) on its number, at most three.
  postscore(seat, dart) {
    if (seat < 1 || seat > 4) return;
    const card = this.card(seat);
    if (dart === "Bull") card.setMark(BULL, card.marks[BULL] + 1);
    else if (dart === "dBull") card.setMark(BULL, card.marks[BULL] + 2);
    else if (/^[0-9]+$/.test(dart)) {
      const v = parseInt(dart, 10);
      if (v >= 15 && v <= 20) card.setMark(v - 15, card.marks[v - 15] + 1);
    }
  }

  setMark(seat, number, marks) {
    this.card(seat).setMark(number - 15, marks);
  }

  setScore(seat, text) {
    this.card(seat).setScore(text);
  }

  setWatching(seat, watching) {
    this.card(seat).eyes.hidden = !watching;
  }

  startGame(team) {
    this.cards.forEach((card, i) => {
      card.root.classList.remove("mover", "won");
      card.team.textContent = i % 2 === 0 ? "A" : "B";
      card.team.title = i % 2 === 0 ? "Team A: seats 1 and 3" : "Team B: seats 2 and 4";
      card.team.hidden = !team;
    });
  }

  showMover(seat) {
    this.cards.forEach((card, i) => card.root.classList.toggle("mover", i + 1 === seat));
  }

  showWinners(seats) {
    this.cards.forEach((card, i) => {
      card.root.classList.remove("mover");
      card.root.classList.toggle("won", seats.includes(i + 1));
    });
  }

  // A player left a finished game: his seat keeps no winner frame nor team letter.
  leftAfterGame(seat) {
    this.card(seat).root.classList.remove("won");
    this.card(seat).team.hidden = true;
  }

  static get WAITING() {
    return WAITING;
  }
}
