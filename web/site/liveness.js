// Notices a host that stops answering though the connection looks alive: every
// 10 s the page asks whether the host is there, and a host that has answered once
// and then stays silent for 30 s is reported until it is heard again. A host that
// never answers (an older one) is not judged.
export class Liveness {
  static ASK_MS = 10000;
  static SILENCE_MS = 30000;

  constructor(ask, report) {
    this.ask = ask;
    this.report = report;
    this.timer = 0;
  }

  start() {
    if (this.timer) return;
    this.answers = false;
    this.lastHeard = Date.now();
    this.timer = setInterval(() => this.tick(), Liveness.ASK_MS);
    this.ask();
  }

  stop() {
    clearInterval(this.timer);
    this.timer = 0;
    this.report(false);
  }

  heard() {
    this.lastHeard = Date.now();
    this.report(false);
  }

  answered() {
    this.answers = true;
  }

  tick() {
    this.ask();
    if (this.answers && Date.now() - this.lastHeard >= Liveness.SILENCE_MS) this.report(true);
  }
}
