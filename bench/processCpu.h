#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

// The whole process's CPU time per iteration since `start` (a `std::clock()`), every thread's
// work included, as the counter `process_cpu_ms`: where a step's work is shared among threads,
// the benchmark thread's own CPU time no longer tells what it costs.
inline void CountProcessCpu(benchmark::State& state, std::clock_t start) {
    state.counters["process_cpu_ms"] =
        1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
}
