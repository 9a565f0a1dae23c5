// One run and one Open, the same in both forms: the page's settings handed
// to the module, the run's exit code (thrown by web_exit), and the engine's own stack overflow
// (a nesting deeper than its stack) reported as the loop reports a nesting
// too deep: run-time error 202.
var BatrunRunner = {
  prepare: function (Module, request) {
    Module.ccall('batrun_set_environment', null, ['string'], [request.environment || '']);
    Module.ccall('batrun_clear_disk', null, [], []);
    (request.files || []).forEach(function (file) {
      var bytes = file.bytes, at = Module._malloc(bytes.length || 1);
      Module.HEAPU8.set(bytes, at);
      Module.ccall('batrun_add_file', null, ['string', 'number', 'number'],
                   [file.name, at, bytes.length]);
      Module._free(at);
    });
  },
  isStackOverflow: function (error) {
    return error instanceof RangeError || (error && error.name === 'InternalError');
  },
  // Returns the exit code, or a promise of it where the run may wait.
  run: function (Module, request, async) {
    BatrunRunner.prepare(Module, request);
    var stack = Module.stackSave();
    var ended = function (error) {
      if (error && error.batrunExit !== undefined) {
        Module.stackRestore(stack);
        return error.batrunExit;
      }
      if (!BatrunRunner.isStackOverflow(error)) throw error;
      Module.stackRestore(stack);
      Module.ccall('batrun_stack_overflowed', null, [], []);
      return 202;
    };
    try {
      var result = Module.ccall('batrun_run', 'number', ['string'], [request.source],
                                async ? {async: true} : undefined);
      return async ? Promise.resolve(result).catch(ended) : result;
    } catch (error) {
      return ended(error);
    }
  },
  open: function (Module, bytes, name) {
    var at = Module._malloc(bytes.length || 1);
    Module.HEAPU8.set(bytes, at);
    var source = Module.ccall('batrun_open', 'number', ['number', 'number', 'string'],
                              [at, bytes.length, name]);
    Module._free(at);
    if (source === 0) {
      return {source: null, message: Module.UTF8ToString(Module._batrun_open_message())};
    }
    return {source: Module.UTF8ToString(source), message: ''};
  },
};
if (typeof module !== 'undefined') module.exports = BatrunRunner;
