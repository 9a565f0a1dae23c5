// The instruction loop on the in-memory platform: scripts that loop until the
// step budget stops them, so the time per item is the time per instruction.
#include <benchmark/benchmark.h>

#include "platform/fake_platform.h"
#include "tests/support/image_bytes.h"

namespace {

constexpr uint64_t kSteps = 200000;

void RunLoop(benchmark::State& state, const std::vector<uint8_t>& image) {
  FakePlatform dos;
  dos.stepBudget = kSteps;
  for (auto _ : state) {
    dos.RunImage(image);
    benchmark::DoNotOptimize(dos.steps);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSteps));
}

// Goto 1 at offset 1.
void GotoLoop(benchmark::State& state) {
  RunLoop(state, ImageBytes().Byte(0x0A).Word(1).bytes);
}

// If "%1" == "abc" Goto 1: a text comparison with expansion, then the jump.
void IfGotoLoop(benchmark::State& state) {
  ImageBytes image;
  image.Byte(0x0B).Text("abc").Text("abc").Byte(3).Byte(0x0A).Word(1);
  RunLoop(state, image.bytes);
}

// Bytes that select nothing, then a jump back: the bare dispatch.
void PassOverLoop(benchmark::State& state) {
  ImageBytes image;
  for (int i = 0; i < 16; ++i) image.Byte(0x20);
  image.Byte(0x0A).Word(1);
  RunLoop(state, image.bytes);
}

BENCHMARK(GotoLoop);
BENCHMARK(IfGotoLoop);
BENCHMARK(PassOverLoop);

}  // namespace

BENCHMARK_MAIN();
