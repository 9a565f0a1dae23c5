// The playground in headless Chromium, in both of its forms: the worker that
// waits for keys in Atomics.wait (the page served cross-origin isolated) and
// Asyncify on the page's thread (served plain).
//
//   node playground_test.js WEB_DIR BATRUN
//
// WEB_DIR is the built page (build-web/web), BATRUN the native batrun that
// packs the program the Open test opens. Chromium is found as CHROMIUM says,
// else on PATH.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const puppeteer = require('puppeteer-core');

const [webDir, batrun] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!webDir || !batrun) {
  console.error('usage: node playground_test.js WEB_DIR BATRUN');
  process.exit(2);
}

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// A static server of the page; `isolated` adds the two headers that make the
// page cross-origin isolated (SharedArrayBuffer, so the worker form).
function serve(isolated) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(webDir)) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const headers = {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'};
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    response.writeHead(200, headers).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

const kWait = {timeout: 20000};

async function screenShows(page, text) {
  await page.waitForFunction((t) => document.getElementById('screen').textContent.includes(t),
                             kWait, text);
}

// Runs `source` (or the editor's text as it stands) and waits until it runs
// or, when it ended at once, has ended.
async function start(page, source) {
  if (source !== undefined) {
    await page.$eval('#source', (editor, text) => { editor.value = text; }, source);
  }
  await page.click('#run');
  await page.waitForFunction(
      () => window.playground.running || window.playground.lastExit !== null, kWait);
  await page.click('#screen');
}

async function finished(page) {
  await page.waitForFunction(() => !window.playground.running, kWait);
  return page.evaluate(() => window.playground.lastExit);
}

const cases = {
  async demoMenuPartAndQuit(page) {
    await start(page);
    await screenShows(page, 'A tour in seven parts');
    await page.keyboard.type('3');
    await screenShows(page, 'Press any key to return to the menu');
    await page.keyboard.press('x');
    await screenShows(page, 'A tour in seven parts');
    await page.keyboard.type('8');
    assert.equal(await finished(page), 0);
  },

  // Typed text arrives through key presses and, for a character no key
  // gives (here inserted as an input method would), through the text input.
  async promptWithNonAsciiName(page) {
    await start(page, 'Input "What is your name? " A 0\nEcho "Hello, %%A!"\n');
    await screenShows(page, 'What is your name?');
    await page.keyboard.type('Åsx');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('e');
    await page.keyboard.press('Enter');
    await screenShows(page, 'Hello, Åse!');
    assert.equal(await finished(page), 0);
  },

  // The page keeps its turn during the loop: it answers, and Stop ends it.
  async stopEndsAnEndlessLoop(page) {
    await start(page, 'top: Goto top\n');
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    await page.click('#stop');
    assert.equal(await finished(page), 255);
    await screenShows(page, '^C');
  },

  async endlessCallEndsWith202(page) {
    await start(page, 'again: Call again\n');
    assert.equal(await finished(page), 202);
    await screenShows(page, 'Runtime error 202');
  },

  // The page's programs, the interpreter's lines, the environment box and
  // the disk the page fills.
  async runsTheProgramsOfThePage(page) {
    await page.$eval('#environment', (box) => { box.value = 'GREETING=Hei'; });
    await start(page, ['Run "echo one two"', 'Run "set"', 'Run "nosuch"',
                       'Run shell "echo via shell"', 'Run shell "nosuch"',
                       'ForFiles F "*.TXT"', '  Echo "Found %%F"', 'EndFor', 'End', ''].join('\n'));
    assert.equal(await finished(page), 0);
    for (const text of ['one two', 'GREETING=Hei', 'PATH=C:\\DOS', 'Ukjent kommando', 'via shell',
                        'Bad command or file name', 'Found C:\\README.TXT']) {
      await screenShows(page, text);
    }
  },

  async openPackedProgram(page) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'batrun-web-'));
    const source = path.join(dir, 'greet.bsa');
    fs.writeFileSync(source, 'Echo "Packed greeting"\nEnd\n');
    execFileSync(batrun, ['pack', source, '-o', path.join(dir, 'greet')]);
    const input = await page.$('#open');
    await input.uploadFile(path.join(dir, 'greet'));
    await page.waitForFunction(
        () => document.getElementById('source').value.includes('Packed greeting'), kWait);
    await start(page);
    assert.equal(await finished(page), 0);
    await screenShows(page, 'Packed greeting');
    fs.rmSync(dir, {recursive: true});
  },
};

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'batrun-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
                                          ignoreDefaultArgs: ['--headless=new']});
  let failures = 0;
  try {
    for (const [form, isolated] of [['worker', true], ['asyncify', false]]) {
      const server = await serve(isolated);
      const url = `http://127.0.0.1:${server.address().port}/`;
      for (const [name, test] of Object.entries(cases)) {
        if (process.env.ONLY && !name.includes(process.env.ONLY)) continue;
        const page = await browser.newPage();
        const errors = [];
        const logs = [];
        page.on('pageerror', (error) => errors.push(String(error)));
        page.on('console', (message) => logs.push(message.text()));
        try {
          await page.goto(url);
          await page.waitForFunction(() => window.playground && window.playground.ready, kWait);
          assert.equal(await page.evaluate(() => window.playground.form), form);
          if (name === Object.keys(cases)[0]) {
            const load = await page.evaluate(() => window.playground.loadMilliseconds);
            console.log(`     ${form}: ready ${load} ms after navigation began`);
          }
          await test(page);
          assert.deepEqual(errors, []);
          console.log(`ok   ${form} ${name}`);
        } catch (error) {
          ++failures;
          const screen = await page.$eval('#screen', (s) => s.textContent).catch(() => '');
          console.log(`FAIL ${form} ${name}: ${error.message}\n${errors.join('\n')}\n${logs.join('\n')}\n${screen}`);
        }
        await page.close();
      }
      server.close();
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  process.exit(failures === 0 ? 0 : 1);
}

main();
