// ExpandText on typical texts, with parameters, letter variables and an
// environment of some fifty entries.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/fake_platform.h"
#include "program/startup.h"
#include "variables/expand_text.h"
#include "variables/variable_store.h"

namespace {

struct Setup {
  FakePlatform dos;
  Setup() {
    for (int i = 0; i < 50; ++i)
      dos.environment.push_back("VARIABLE" + std::to_string(i) + "=value number " +
                                std::to_string(i));
    dos.environment.push_back("TEMP=C:\\TMP");
    dos.commandTail = "REPORT.TXT C:\\DATA\\IN.DAT";
    dos.Prepare({0, 0});
    StartUp();
    const char* a = "backup";
    SetLetterVariable('A', ByteView{reinterpret_cast<const uint8_t*>(a), 6});
  }
};

void Expand(benchmark::State& state, const char* input) {
  // Built on the first call and shared by the captured benchmarks, so the start-up cost stays
  // outside the timed loop.
  static Setup setup;
  SetPlatform(&setup.dos);
  CountedString<127> original;
  original.Assign(input);
  for (auto _ : state) {
    // ExpandText works on its argument in place, so each iteration starts from a fresh copy;
    // otherwise the second would meet text that is already expanded. The copy is part of the
    // measured time.
    CountedString<127> text = original;
    ExpandText(text);
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK_CAPTURE(Expand, Plain, "Press a key to go on, or Ctrl-Break to stop the run");
BENCHMARK_CAPTURE(Expand, Parameters, "Copying %1 to %2 now");
BENCHMARK_CAPTURE(Expand, Letters, "%%A: %%A-%%A-%%A");
BENCHMARK_CAPTURE(Expand, Environment, "Dir %TEMP%\\x and %VARIABLE49%");
BENCHMARK_CAPTURE(Expand, Mixed, "copy %1 %TEMP%\\%%A.bak >>%VARIABLE25%\\log.txt");
// Setup adds neither name to the environment, so this case measures lookups that fail.
BENCHMARK_CAPTURE(Expand, Missing, "%NOSUCH% and %ALSO_MISSING%");

}  // namespace

BENCHMARK_MAIN();
