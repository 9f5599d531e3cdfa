// Sound after the first touch (put before the game's script with --pre-js).
//
// Browsers hold a page's audio until the player touches, clicks or types. SDL asks for its audio
// context to resume on the first touchstart, mousedown or keydown only, and a touchstart is no user
// gesture to a phone's browser: a game played by touch would stay silent. The page asks again on
// every gesture that counts (the end of a touch, a click, a key) until the context runs.
(function () {
  var kGestures = ["touchend", "pointerup", "click", "keydown"];

  function resume() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return;  // the game has not opened its sound yet: the next gesture tries again
    if (ctx.state === "running") return stop();
    if (ctx.state !== "suspended") return;
    ctx.resume().then(function () { if (ctx.state === "running") stop(); }, function () {});
  }

  function stop() {
    kGestures.forEach(function (g) { document.removeEventListener(g, resume, true); });
  }

  kGestures.forEach(function (g) { document.addEventListener(g, resume, true); });
})();
