// The worker form: the module runs here and blocks in Atomics.wait for keys.
// The shared array (Int32): [0] a count the page bumps at each key and at
// Stop (what the wait watches), [1] keys written, [2] keys read, [3] Stop,
// [4..260) the ring of keys.
importScripts('runner.js', 'batrun_worker.js');

var keyBox = {control: null, lastFrame: 0};
var module = null;

onmessage = function (event) {
  var message = event.data;
  if (message.init) {
    keyBox.control = new Int32Array(message.init);
    BatrunWorker({keyBox: keyBox}).then(function (instance) {
      module = instance;
      postMessage({ready: true});
    });
  } else if (message.run) {
    var code = BatrunRunner.run(module, message.run, false);
    postMessage({done: code});
  } else if (message.open) {
    postMessage({opened: BatrunRunner.open(module, message.open.bytes, message.open.name)});
  }
};
