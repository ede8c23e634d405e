#pragma once

// Benchmarks here build results of tens of megabytes, above glibc's largest dynamic mmap threshold
// (32 MB). Without this, every result would be a fresh mapping and the runs would time the kernel's
// page faults (about 12,000 for 48 MB on this VM) rather than the code. Keeping freed memory in the
// heap gives the code and its baselines the same warm pages a long-running program reuses.

#include <malloc.h>

namespace {

[[maybe_unused]] const bool HEAP_REUSE = [] {
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return true;
}();

} // namespace
