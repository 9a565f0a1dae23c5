// The browser platform's imports for the worker form: the script runs in a
// worker that blocks in Atomics.wait; the page writes keys and Stop into a
// shared array (worker.js gives its layout) and wakes it.
mergeInto(LibraryManager.library, {
  web_next_key: function () {
    var c = Module.keyBox.control, read = Atomics.load(c, 2);
    if (read === Atomics.load(c, 1)) return -1;
    var key = Atomics.load(c, 4 + (read & 255));
    Atomics.store(c, 2, read + 1);
    return key;
  },
  web_key_waiting: function () {
    var c = Module.keyBox.control;
    return Atomics.load(c, 2) !== Atomics.load(c, 1) ? 1 : 0;
  },
  web_stop_requested: function () {
    return Atomics.load(Module.keyBox.control, 3);
  },
  web_wait: function (milliseconds, forKey) {
    var c = Module.keyBox.control, end = performance.now() + milliseconds;
    for (;;) {
      var seen = Atomics.load(c, 0);
      if (Atomics.load(c, 3)) return;
      if (forKey && Atomics.load(c, 2) !== Atomics.load(c, 1)) return;
      var left = end - performance.now();
      if (left <= 0) return;
      Atomics.wait(c, 0, seen, left);
    }
  },
  web_frame_due: function () {
    var box = Module.keyBox, now = performance.now();
    if (now - box.lastFrame < 16) return 0;
    box.lastFrame = now;
    return 1;
  },
  web_yield: function () {},
  web_exit: function (code) {
    throw {batrunExit: code};
  },
  web_show: function (glyphs, attributes, columns, rows, cursorColumn, cursorRow) {
    var cells = columns * rows;
    postMessage({screen: {glyphs: HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + cells),
                          attributes: HEAPU8.slice(attributes, attributes + cells),
                          columns: columns, rows: rows,
                          cursorColumn: cursorColumn, cursorRow: cursorRow}});
  },
});
