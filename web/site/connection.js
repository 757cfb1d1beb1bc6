import * as farewell from "./farewell.js";

// The page's seat at the table: a WebSocket to the host's /play that carries one
// game message a frame. Its end always comes with the reason the player reads:
// what the host said before it closed, "Game is full", or a lost connection.
export class Connection {
  constructor(onMessage, onEnd) {
    this.onMessage = onMessage;
    this.onEnd = onEnd;
    this.socket = null;
  }

  open() {
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const socket = new WebSocket(`${scheme}//${location.host}/play`);
    this.socket = socket;
    this.opened = false;
    this.reason = "";
    socket.onopen = () => (this.opened = true);
    socket.onmessage = (e) => {
      if (socket === this.socket && typeof e.data === "string") this.onMessage(e.data);
    };
    socket.onclose = () => {
      if (socket !== this.socket) return;
      this.socket = null;
      this.onEnd(this.reason || (this.opened ? farewell.LOST : farewell.unreachable(location.host)));
    };
  }

  get isOpen() {
    return this.socket !== null && this.socket.readyState === WebSocket.OPEN;
  }

  send(message) {
    if (this.isOpen) this.socket.send(message);
  }

  // CMD_goodbye or CMD_full: the words for the close that follows.
  closing(reason) {
    if (!this.reason) this.reason = reason;
  }

  // The host is gone as far as the player is concerned (CMD_full).
  end(reason) {
    this.closing(reason);
    if (this.socket) this.socket.close();
  }
}
