// The browser platform's imports for the Asyncify form: the script runs on the
// page's own thread, and every wait unwinds it so that the page goes on.
// The page keeps its keys and its Stop in Module.keyBox (playground.js).
mergeInto(LibraryManager.library, {
  web_next_key: function () {
    var box = Module.keyBox;
    return box.keys.length ? box.keys.shift() : -1;
  },
  web_key_waiting: function () {
    return Module.keyBox.keys.length ? 1 : 0;
  },
  web_stop_requested: function () {
    return Module.keyBox.stop ? 1 : 0;
  },
  web_wait: function (milliseconds, forKey) {
    var box = Module.keyBox;
    // Returning at once is for a wait that has not begun: the wait that
    // resumes after its sleep must reach handleSleep to end the rewind.
    var rewinding = Asyncify.state === Asyncify.State.Rewinding;
    if (!rewinding && (box.stop || (forKey && box.keys.length))) return;
    return Asyncify.handleSleep(function (wakeUp) {
      var timer = setTimeout(finish, milliseconds);
      function finish() {
        clearTimeout(timer);
        box.waiter = null;
        wakeUp();
      }
      box.waiter = function (isKey) {
        if (!isKey || forKey) finish();
      };
    });
  },
  web_frame_due: function () {
    var box = Module.keyBox, now = performance.now();
    if (now - box.lastFrame < 16) return 0;
    box.lastFrame = now;
    return 1;
  },
  // A message to itself: a turn for the page without setTimeout's clamp.
  web_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.keyBox.turn(wakeUp);
    });
  },
  web_exit: function (code) {
    throw {batrunExit: code};
  },
  web_show: function (glyphs, attributes, columns, rows, cursorColumn, cursorRow) {
    var cells = columns * rows;
    Module.keyBox.show(HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + cells),
                       HEAPU8.slice(attributes, attributes + cells), columns, rows,
                       cursorColumn, cursorRow);
  },
});
