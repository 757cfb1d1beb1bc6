// The turn from the keyboard, as in the window: Space throws, A places the rest,
// Left and Right choose a loose die, Enter places it (the first loose one
// when none is chosen). Keys typed into a text field
// stay there.
export function listen(actions) {
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement) return;
    const onDie = t instanceof HTMLElement && t.classList.contains("die");
    let handled = true;
    if (e.key === " ") actions.throw();
    else if (e.key === "a" || e.key === "A") actions.autoplace();
    else if (e.key === "ArrowLeft") actions.step(-1);
    else if (e.key === "ArrowRight") actions.step(1);
    else if (e.key === "Enter" && !onDie && !(t instanceof HTMLButtonElement)) actions.place();
    else handled = false;  // Enter on a die is the die's own click
    if (handled) e.preventDefault();
  });
}
