#pragma once
// The benchmarks' global allocation counter: every operator new of the benchmark program
// counts (defined beside the replaced operator new in ActorGrid_bench.cpp).
long long benchAllocationCount();
