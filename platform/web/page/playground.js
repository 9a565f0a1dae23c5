// The playground page: the editor and its examples, Run and Stop, the 80x25
// screen and its keys, Open, the environment and the disk. The module runs in
// a worker where the page is cross-origin isolated (keys wait in
// Atomics.wait), else on this thread through Asyncify.
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };
  var playground = window.playground = {ready: false, running: false, lastExit: null, form: null};

  // --- The screen: DOS colours, one span a run of cells in one attribute.
  var kColours = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
                  '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];
  function escapeHtml(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  function show(glyphs, attributes, columns, rows, cursorColumn, cursorRow) {
    var html = [];
    for (var row = 0; row < rows; ++row) {
      var column = 0;
      while (column < columns) {
        var at = row * columns + column, attribute = attributes[at], text = '';
        var cursor = row === cursorRow && column === cursorColumn;
        do {
          text += String.fromCodePoint(glyphs[row * columns + column]);
          ++column;
        } while (column < columns && attributes[row * columns + column] === attribute &&
                 !cursor && !(row === cursorRow && column === cursorColumn));
        html.push('<span style="color:' + kColours[attribute & 15] + ';background:' +
                  kColours[(attribute >> 4) & 7] + '"' +
                  (attribute & 0x80 ? ' class="blink"' : '') + '>' +
                  (cursor ? '<u class="cursor">' + escapeHtml(text) + '</u>' : escapeHtml(text)) +
                  '</span>');
      }
      if (row + 1 < rows) html.push('\n');
    }
    $('screen').innerHTML = html.join('');
  }

  // --- Keys: BIOS key words (bit 24 set) for keys without a character,
  // code points for typed text (the module maps them to its code page).
  var kBiosKey = 1 << 24;
  var kSpecialKeys = {
    Enter: 0x1C0D, Backspace: 0x0E08, Tab: 0x0F09, Escape: 0x011B,
    ArrowUp: 0x4800, ArrowDown: 0x5000, ArrowLeft: 0x4B00, ArrowRight: 0x4D00,
    Home: 0x4700, End: 0x4F00, PageUp: 0x4900, PageDown: 0x5100, Insert: 0x5200, Delete: 0x5300,
    F1: 0x3B00, F2: 0x3C00, F3: 0x3D00, F4: 0x3E00, F5: 0x3F00, F6: 0x4000, F7: 0x4100,
    F8: 0x4200, F9: 0x4300, F10: 0x4400, F11: 0x8500, F12: 0x8600,
  };
  var engine = null;

  function typeText(text) {
    for (var character of text) engine.key(character.codePointAt(0));
  }
  function setUpKeys() {
    var keys = $('keys');
    $('screen').addEventListener('click', function () { keys.focus(); });
    keys.addEventListener('keydown', function (event) {
      if (event.isComposing) return;
      if (event.ctrlKey && (event.key === 'c' || event.key === 'C' || event.key === 'Pause')) {
        event.preventDefault();
        stop();
      } else if (kSpecialKeys[event.key] !== undefined) {
        event.preventDefault();
        engine.key(kBiosKey | kSpecialKeys[event.key]);
      } else if (event.ctrlKey && !event.altKey && /^[a-zA-Z]$/.test(event.key)) {
        event.preventDefault();
        engine.key(kBiosKey | (event.key.toUpperCase().charCodeAt(0) - 64));
      } else if (event.key.length <= 2 && !event.ctrlKey && !event.altKey && !event.metaKey &&
                 event.key.codePointAt(0) >= 0x20 && [...event.key].length === 1) {
        event.preventDefault();
        typeText(event.key);
      }
    });
    // What key presses do not carry: composed and dead-key characters, an
    // input method's text, text inserted by a tool.
    keys.addEventListener('input', function (event) {
      if (event.isComposing) return;
      typeText(keys.value);
      keys.value = '';
    });
    keys.addEventListener('compositionend', function () {
      typeText(keys.value);
      keys.value = '';
    });
  }

  // --- The two forms behind one face: run, open, key, stop.
  function workerEngine(resolveReady) {
    var shared = new SharedArrayBuffer(4 * (4 + 256));
    var control = new Int32Array(shared);
    var worker = new Worker('worker.js');
    var pending = null;
    worker.onmessage = function (event) {
      var message = event.data;
      if (message.ready) resolveReady();
      if (message.screen) {
        var s = message.screen;
        show(s.glyphs, s.attributes, s.columns, s.rows, s.cursorColumn, s.cursorRow);
      }
      if (message.done !== undefined || message.opened) {
        var settle = pending;
        pending = null;
        settle(message.opened || message.done);
      }
    };
    worker.postMessage({init: shared});
    function wake() {
      Atomics.add(control, 0, 1);
      Atomics.notify(control, 0);
    }
    function ask(message) {
      return new Promise(function (resolve) {
        pending = resolve;
        worker.postMessage(message);
      });
    }
    return {
      // Keys typed while nothing ran are dropped; the worker is idle here.
      run: function (request) {
        Atomics.store(control, 3, 0);
        Atomics.store(control, 2, Atomics.load(control, 1));
        return ask({run: request});
      },
      open: function (bytes, name) { return ask({open: {bytes: bytes, name: name}}); },
      key: function (key) {
        var written = Atomics.load(control, 1);
        if (written - Atomics.load(control, 2) >= 256) return;  // the ring is full
        Atomics.store(control, 4 + (written & 255), key);
        Atomics.store(control, 1, written + 1);
        wake();
      },
      stop: function () {
        Atomics.store(control, 3, 1);
        wake();
      },
    };
  }

  function asyncEngine(resolveReady) {
    var channel = new MessageChannel(), turns = [];
    channel.port1.onmessage = function () { turns.shift()(); };
    var keyBox = {
      keys: [], stop: false, waiter: null, lastFrame: 0, show: show,
      turn: function (wakeUp) {
        turns.push(wakeUp);
        channel.port2.postMessage(0);
      },
    };
    var module = null;
    var script = document.createElement('script');
    script.src = 'batrun_async.js';
    script.onload = function () {
      BatrunAsync({keyBox: keyBox}).then(function (instance) {
        module = instance;
        resolveReady();
      });
    };
    document.head.appendChild(script);
    function poke(isKey) {
      if (keyBox.waiter) keyBox.waiter(isKey);
    }
    return {
      run: function (request) {
        keyBox.stop = false;
        keyBox.keys.length = 0;
        return BatrunRunner.run(module, request, true);
      },
      open: function (bytes, name) { return Promise.resolve(BatrunRunner.open(module, bytes, name)); },
      key: function (key) {
        keyBox.keys.push(key);
        poke(true);
      },
      stop: function () {
        keyBox.stop = true;
        poke(false);
      },
    };
  }

  // --- The disk: files the page puts on C:\ before each run.
  var disk = [{name: 'README.TXT', bytes: new TextEncoder().encode('A file on the page\'s disk.\r\n')}];
  function listDisk() {
    $('disk-list').textContent = disk.map(function (f) { return f.name + ' (' + f.bytes.length + ')'; }).join(', ');
  }
  function readFile(file) {
    return file.arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  }

  function run() {
    if (!playground.ready || playground.running) return;
    playground.running = true;
    playground.lastExit = null;
    $('run').disabled = true;
    $('stop').disabled = false;
    $('status').textContent = 'Running…';
    $('keys').focus();
    var request = {source: $('source').value, environment: $('environment').value, files: disk};
    Promise.resolve(engine.run(request)).then(function (code) {
      playground.lastExit = code;
      playground.running = false;
      $('run').disabled = false;
      $('stop').disabled = true;
      $('status').textContent = 'Exit code ' + code;
    });
  }
  function stop() {
    if (playground.running) engine.stop();
  }
  function open(file) {
    return readFile(file).then(function (bytes) {
      return engine.open(bytes, file.name);
    }).then(function (opened) {
      if (opened.source === null) {
        $('status').textContent = opened.message;
      } else {
        $('source').value = opened.source;
        $('status').textContent = 'Opened ' + file.name;
      }
    });
  }

  function setUpPage() {
    var examples = $('examples');
    Object.keys(BatrunExamples).sort().forEach(function (name) {
      var option = document.createElement('option');
      option.value = option.textContent = name;
      examples.appendChild(option);
    });
    examples.value = 'demo.bsa';
    $('source').value = BatrunExamples['demo.bsa'] || '';
    examples.addEventListener('change', function () { $('source').value = BatrunExamples[examples.value]; });
    $('run').addEventListener('click', run);
    $('stop').addEventListener('click', stop);
    $('open').addEventListener('change', function () {
      if ($('open').files.length) open($('open').files[0]).then(function () { $('open').value = ''; });
    });
    $('disk-add').addEventListener('change', function () {
      Promise.all([...$('disk-add').files].map(function (file) {
        return readFile(file).then(function (bytes) {
          disk = disk.filter(function (f) { return f.name.toUpperCase() !== file.name.toUpperCase(); });
          disk.push({name: file.name, bytes: bytes});
        });
      })).then(listDisk);
    });
    listDisk();
    setUpKeys();
    var ready = new Promise(function (resolve) {
      var isolated = window.crossOriginIsolated && typeof SharedArrayBuffer !== 'undefined';
      playground.form = isolated ? 'worker' : 'asyncify';
      engine = isolated ? workerEngine(resolve) : asyncEngine(resolve);
    });
    ready.then(function () {
      playground.loadMilliseconds = Math.round(performance.now());  // since navigation began
      playground.ready = true;
      $('run').disabled = false;
      $('form').textContent = playground.form === 'worker' ? 'worker, Atomics.wait' : 'Asyncify';
      $('status').textContent = 'Ready';
    });
  }
  setUpPage();
})();
