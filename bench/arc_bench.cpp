// Archive lookup and script loading: every lookup opens the archive and binary
// searches its table; every script load reads and decodes the whole file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/arc.h"
#include "kit/arc.h"
#include "kit/script_asm.h"
#include "platform/plat.h"
#include "script/script.h"
#include "base/cfg.h"
#include "base/base_blocks.h"

namespace {

// Makes a fresh folder under /tmp and points the install folder at it, so the archives written
// there are the ones the engine opens.
std::string MakeBenchDir() {
    char pattern[] = "/tmp/tessivon-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    return dir;
}

void BM_OpenArcEntry(benchmark::State& state) {
    setenv("TESSIVON_PLATFORM", "headless", 1);
    PlatInit();
    std::string dir = MakeBenchDir();
    kit::ArcTypeSource type{"qip", {}};
    for (int i = 0; i < state.range(0); i++) {
        type.entries.push_back({"E" + std::to_string(i), kit::Bytes(64, 1)});
    }
    // An empty msk type precedes the qip type, so the lookup has to pass over more than one type
    // record.
    kit::WriteFileBytes(dir + "/CHIP.ARC", kit::BuildArc({{"msk", {}}, type}));
    int i = 0;
    for (auto _ : state) {
        // The names cycle through every entry in turn, written in lower case with the type as the
        // extension, against the stored names E0, E1 and so on.
        std::string name = "e" + std::to_string(i++ % state.range(0)) + ".QIP";
        uint32_t size = 0;
        FILE* fp = OpenArcEntry(1, name.c_str(), "CHIP.ARC", &size);
        benchmark::DoNotOptimize(fp);
        // A name that is not found gives a null handle, which is not closed.
        if (fp != nullptr) {
            fclose(fp);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenArcEntry)->Arg(16)->Arg(1024)->Arg(16384);

void BM_LoadScript(benchmark::State& state) {
    setenv("TESSIVON_PLATFORM", "headless", 1);
    PlatInit();
    std::string dir = MakeBenchDir();
    kit::Bytes plain(static_cast<size_t>(state.range(0)), 0x41);
    kit::WriteFileBytes(dir + "/RIO.ARC",
                        kit::BuildArc({{"qsc", {{"START", kit::RotateScript(plain)}}}}));
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadScript("RIO.ARC", "START"));
    }
    FreeScript();
    // Throughput counts the plain script's size once for each load.
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScript)->Arg(4096)->Arg(256 * 1024);

} // namespace
