// The dice board: the twelve dice of a roll, loose until the host puts each on a
// dart; the three darts of four dice with each dart's value as the host reports
// it; and the dartboard, where a completed dart sticks at its number.

// Where the dart picture sits on the 229 x 269 dartboard for the numbers 1 to 20.
const NUMBER_PLACES = [[130, 44], [148, 150], [114, 166], [164, 66], [90, 44], [173, 109],
  [78, 156], [54, 124], [58, 68], [172, 127], [49, 114], [74, 53], [171, 92], [51, 91],
  [164, 144], [62, 140], [132, 162], [145, 62], [94, 162], [113, 44]];
const BULL_PLACE = [115, 107];
const DOUBLE_BULL_PLACE = [110, 111];
const BOARD_W = 229, BOARD_H = 269;

function make(tag, className, parent) {
  const e = document.createElement(tag);
  e.className = className;
  parent.append(e);
  return e;
}

function throwndartPlace(value) {
  const v = value.toLowerCase();
  if (v === "bull") return BULL_PLACE;
  if (v === "dbull") return DOUBLE_BULL_PLACE;
  const n = /^[0-9]+$/.test(v) ? parseInt(v, 10) : 0;
  return n >= 1 && n <= 20 ? NUMBER_PLACES[n - 1] : BULL_PLACE;
}

export class DiceBoard {
  constructor(diceRoot, dartsRoot, boardRoot, onPick) {
    this.faces = new Array(12).fill(0);
    this.dice = [];
    for (let i = 1; i <= 12; ++i) {
      const die = make("button", "die", diceRoot);
      die.type = "button";
      die.hidden = true;
      make("img", "", die).alt = "";
      die.addEventListener("click", () => onPick(i));
      this.dice.push(die);
    }
    this.slots = [];
    this.totals = [];
    for (let d = 1; d <= 3; ++d) {
      const dart = make("div", "dart", dartsRoot);
      make("span", "dartName", dart).textContent = `Dart ${d}`;
      for (let k = 1; k <= 4; ++k) this.slots.push(make("span", "slot", dart));
      this.totals.push(make("output", "total", dart));
    }
    this.thrown = [1, 2, 3].map(() => {
      const img = make("img", "throwndart", boardRoot);
      img.src = "images/throwndart.png";
      img.alt = "";
      return img;
    });
    this.clear();
  }

  // Empty darts, no loose dice: the start of a turn or of a game.
  clear() {
    this.clickable = new Array(12).fill(false);
    this.occupied = new Array(12).fill(false);
    for (const die of this.dice) die.hidden = true;
    for (const slot of this.slots) slot.replaceChildren();
    this.totals.forEach((t, i) => this.setTotal(i + 1, "0"));
    for (const img of this.thrown) img.hidden = true;
  }

  setTotal(dart, text) {
    this.totals[dart - 1].textContent = text;
    this.totals[dart - 1].setAttribute("aria-label", `Dart ${dart}: ${text}`);
  }

  roll(values) {
    this.clear();
    values.slice(0, 12).forEach((v, i) => {
      const die = this.dice[i];
      this.faces[i] = v;
      die.firstChild.src = `images/dice${v >= 1 && v <= 6 ? v : 0}.jpg`;
      die.setAttribute("aria-label", `Die showing ${v}`);
      die.hidden = false;
      this.clickable[i] = true;
    });
  }

  // The first free position, dart 1 before 2 before 3: [dart, position], or null.
  firstFree() {
    const slot = this.occupied.indexOf(false);
    return slot < 0 ? null : [Math.floor(slot / 4) + 1, (slot % 4) + 1];
  }

  isClickable(die) {
    return this.clickable[die - 1];
  }

  // The host put a die on a dart; the dart's value is the host's, so far.
  place(die, dart, position, value) {
    const slot = (dart - 1) * 4 + position - 1;
    const face = this.faces[die - 1];
    const img = document.createElement("img");
    img.src = `images/dice${face >= 1 && face <= 6 ? face : 0}.jpg`;
    img.alt = `Die showing ${face}, on dart ${dart}`;
    this.slots[slot].replaceChildren(img);
    const loose = this.dice[die - 1];
    const hadFocus = document.activeElement === loose;
    loose.hidden = true;
    this.clickable[die - 1] = false;
    this.occupied[slot] = true;
    this.setTotal(dart, value);
    if (hadFocus) this.step(0);
    if (position !== 4) return;
    const [left, top] = throwndartPlace(value);
    const thrown = this.thrown[dart - 1];
    thrown.style.left = `${(100 * left) / BOARD_W}%`;
    thrown.style.top = `${(100 * top) / BOARD_H}%`;
    thrown.hidden = false;
  }

  // The die Enter places: the chosen one, else the first loose one; 0 for none.
  chosen() {
    const focused = this.dice.indexOf(document.activeElement);
    if (focused >= 0 && this.clickable[focused]) return focused + 1;
    return this.clickable.indexOf(true) + 1;
  }

  // Left and Right: the focus moves among the loose dice, which Enter places.
  step(by) {
    const loose = this.dice.filter((d, i) => this.clickable[i]);
    if (loose.length === 0) return;
    const at = loose.indexOf(document.activeElement);
    const next = at < 0 ? (by < 0 ? loose.length - 1 : 0) : (at + by + loose.length) % loose.length;
    loose[next].focus();
  }
}
