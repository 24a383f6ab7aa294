#pragma once
// The benchmarks' global allocation counter: every operator new of the benchmark program
// counts (AllocationCounter.cpp replaces operator new and delete).
long long benchAllocationCount();
