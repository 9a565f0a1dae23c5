// The count loop (bench/count_loop.bsa) in the playground's two builds, run
// in node (V8, the engine of Chromium) beside the native batrun, in turn,
// round by round, in the desktop environment. The web rounds time the run
// alone (the modules are loaded once); the native rounds time the whole
// process, so a native round with an empty script is timed too.
//
//   node bench/web_count_loop.js WEB_DIR BATRUN ROUNDS
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');

const [webDir, batrun, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 20);
const here = __dirname;
const source = fs.readFileSync(path.join(here, 'count_loop.bsa'), 'utf8');
const environment = fs.readFileSync(path.join(here, 'desktop.env'), 'utf8');
const Runner = require(path.resolve(webDir, 'runner.js'));

function screenText(glyphs) {
  return String.fromCodePoint(...glyphs);
}

async function load(form) {
  const factory = require(path.resolve(webDir, `batrun_${form}.js`));
  const box = form === 'worker' ? {control: new Int32Array(new SharedArrayBuffer(4 * 260))} : {
    keys: [], stop: false, waiter: null, turn: (wakeUp) => setImmediate(wakeUp),
  };
  box.lastFrame = 0;
  box.show = (glyphs) => { box.text = screenText(glyphs); };
  // The worker form posts its screen; here the post is the same call.
  global.postMessage = (message) => { if (message.screen) box.show(message.screen.glyphs); };
  const module = await factory({keyBox: box,
                                wasmBinary: fs.readFileSync(path.resolve(webDir, `batrun_${form}.wasm`))});
  return {form, module, box};
}

async function runWeb(web) {
  global.postMessage = (message) => { if (message.screen) web.box.show(message.screen.glyphs); };
  const started = process.hrtime.bigint();
  const code = await Runner.run(web.module, {source, environment}, web.form === 'async');
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (code !== 0 || !web.box.text.includes('v65535')) throw new Error(`${web.form} run failed`);
  return seconds;
}

function runNative(image) {
  const env = {};
  for (const line of environment.split('\n')) {
    const at = line.indexOf('=');
    if (at > 0) env[line.slice(0, at)] = line.slice(at + 1);
  }
  const started = process.hrtime.bigint();
  const out = execFileSync(batrun, ['run', image], {env});
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return {seconds, out: out.toString()};
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const work = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'batrun-bench-'));
  const image = path.join(work, 'count_loop.img'), empty = path.join(work, 'empty.img');
  execFileSync(batrun, ['asm', path.join(here, 'count_loop.bsa'), '-o', image]);
  fs.writeFileSync(path.join(work, 'empty.bsa'), 'End\n');
  execFileSync(batrun, ['asm', path.join(work, 'empty.bsa'), '-o', empty]);
  const webs = [await load('worker'), await load('async')];
  const times = {native: [], 'native start': [], worker: [], async: []};
  for (let round = -2; round < rounds; ++round) {  // two rounds of warm-up
    const native = runNative(image);
    if (!native.out.includes('v65535')) throw new Error('native run failed');
    const start = runNative(empty).seconds;
    const worker = await runWeb(webs[0]);
    const async = await runWeb(webs[1]);
    if (round < 0) continue;
    times.native.push(native.seconds);
    times['native start'].push(start);
    times.worker.push(worker);
    times.async.push(async);
  }
  fs.rmSync(work, {recursive: true});
  const m = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, median(v)]));
  const loop = m.native - m['native start'];
  console.log(`count loop, desktop environment, ${rounds} rounds (medians):`);
  console.log(`  native ${(m.native * 1e3).toFixed(1)} ms (of it ${(m['native start'] * 1e3).toFixed(1)} ms ` +
              `start and end, so ${(loop * 1e3).toFixed(1)} ms the loop)`);
  for (const form of ['worker', 'async']) {
    console.log(`  ${form} ${(m[form] * 1e3).toFixed(1)} ms: ${(m[form] / loop).toFixed(2)}x the native ` +
                `loop, ${(m[form] / m.native).toFixed(2)}x the native run`);
  }
}

main();
