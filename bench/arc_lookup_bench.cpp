// Archive lookup in an archive of 100,000 entries: each lookup opens the
// archive, reads the type records and binary searches the sorted table, so
// it costs O(log n) small reads. Baselines in the same run: the same lookup in
// an archive of 16 entries, and opening the archive alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/arc.h"
#include "kit/arc.h"
#include "platform/plat.h"
#include "base/cfg.h"
#include "base/base_blocks.h"

namespace {

// An archive of count entries of type qip (names N0 .. N<count-1>) in a fresh
// folder that becomes the install folder.
std::string MakeArchive(int64_t count) {
    setenv("TESSIVON_PLATFORM", "headless", 1);
    PlatInit();
    char pattern[] = "/tmp/tessivon-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    gSettings.InstallType = 1;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    kit::ArcTypeSource type{"qip", {}};
    type.entries.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; i++) {
        type.entries.push_back({std::string("N").append(std::to_string(i)), kit::Bytes(8, 1)});
    }
    kit::WriteFileBytes(dir + "/CHIP.ARC", kit::BuildArc({{"msk", {}}, {"fil", {}}, type}));
    return dir;
}

void BM_ArcLookup(benchmark::State& state) {
    int64_t count = state.range(0);
    std::string dir = MakeArchive(count);
    uint64_t i = 0;
    int64_t missing = 0;
    for (auto _ : state) {
        // Spread the names over the whole table, in no particular order.
        i = (i + 7919) % static_cast<uint64_t>(count);
        char name[32];
        snprintf(name, sizeof name, "n%llu.QIP", static_cast<unsigned long long>(i));
        uint32_t size = 0;
        FILE* fp = OpenArcEntry(1, name, "CHIP.ARC", &size);
        if (fp == nullptr) {
            missing++;
        } else {
            fclose(fp);
        }
    }
    if (missing != 0) {
        state.SkipWithError("an entry was not found");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArcLookup)->Arg(16)->Arg(100000);

// Baseline: opening and closing the archive file, no lookup.
void BM_ArcOpenOnly(benchmark::State& state) {
    std::string dir = MakeArchive(state.range(0));
    std::string path = dir + "/CHIP.ARC";
    for (auto _ : state) {
        FILE* fp = fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(fp);
        if (fp != nullptr) {
            fclose(fp);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ArcOpenOnly)->Arg(100000);

} // namespace
