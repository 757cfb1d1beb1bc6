import * as colours from "./colours.js";

// The chat: a log of coloured lines (what people write, and the game's own
// notices) and the line that sends. Enter sends; "/me" makes an action, any other
// line starting with "/" sends nothing, as in the window.
export class Chat {
  static MAX_LINES = 500;

  constructor(log, input, send) {
    this.log = log;
    this.input = input;
    input.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" || e.isComposing) return;
      e.preventDefault();
      const text = input.value;
      if (text.startsWith("/me")) send("CMD_action", text.slice(4), colours.ACTION_COLOUR);
      else if (text !== "" && !text.startsWith("/")) send("CMD_chat", text, colours.CHAT_COLOUR);
      input.value = "";
    });
  }

  add(text, colour = colours.SYSTEM_LINE) {
    const atEnd = this.log.scrollTop + this.log.clientHeight >= this.log.scrollHeight - 4;
    const line = document.createElement("p");
    line.textContent = text;
    line.style.color = colour;
    this.log.append(line);
    while (this.log.childElementCount > Chat.MAX_LINES) this.log.firstElementChild.remove();
    if (atEnd) this.log.scrollTop = this.log.scrollHeight;
  }

  // CMD_chat and CMD_action from the host: the line, "|", its colour.
  received(data) {
    const bar = data.indexOf("|");
    if (bar < 0) this.add(data, colours.toCss("clWhite"));
    else this.add(data.slice(0, bar), colours.toCss(data.slice(bar + 1)));
  }
}
