// Glyph lookups of one line of message text (24 characters, 13 x 26 cells):
// rendered afresh every time against answered from the glyph cache.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/plat_cp932.h"
#include "platform/plat_glyph.h"

namespace {

// "今日は良い天気ですね。明日もきっと晴れるでしょう。" and some ASCII.
const char kLine[] = "\x8d\xa1\x93\xfa\x82\xcd\x97\xc7\x82\xa2\x93\x56\x8b\x43\x82\xc5"
                     "\x82\xb7\x82\xcb\x81\x42\x96\xbe\x93\xfa\x82\xe0\x82\xab\x82\xc1"
                     "\x82\xc6\x90\xb0\x82\xea\x82\xe9\x82\xc5\x82\xb5\x82\xe5\x82\xa4"
                     "\x81\x42OK!";

std::vector<uint32_t> LineCodes() {
    std::vector<uint32_t> codes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(kLine);
    size_t left = strlen(kLine);
    uint32_t code;
    while (int n = PlatReadCp932Char(p, left, &code)) {
        codes.push_back(code);
        p += n;
        left -= size_t(n);
    }
    return codes;
}

void LookUpLine(benchmark::State& state, size_t cacheLimit) {
    std::vector<uint32_t> codes = LineCodes();
    PlatClearGlyphCaches();
    size_t old = PlatSetGlyphCacheLimit(cacheLimit);
    PlatGlyphFont font;
    if (!PlatOpenGlyphFont(kPlatFallbackFace, 13, 26, &font)) {
        state.SkipWithError("IPAGothic is not installed");
        return;
    }
    PlatGlyph glyph;
    for (auto _ : state) {
        for (uint32_t code : codes) {
            PlatGetGlyph(font, code, PLAT_GLYPH_GRAY, &glyph);
            benchmark::DoNotOptimize(glyph.bits.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
    PlatSetGlyphCacheLimit(old);
    PlatClearGlyphCaches();
}

// Nothing is cached: every character is loaded, hinted and rendered.
void BM_GlyphLineCold(benchmark::State& state) {
    LookUpLine(state, 0);
}
BENCHMARK(BM_GlyphLineCold);

// Every character comes from the cache after the first pass.
void BM_GlyphLineCached(benchmark::State& state) {
    LookUpLine(state, size_t(4) << 20);
}
BENCHMARK(BM_GlyphLineCached);

// Opening the face by name as the text renderer does for every line.
void BM_OpenGlyphFont(benchmark::State& state) {
    PlatGlyphFont font;
    for (auto _ : state) {
        PlatOpenGlyphFont("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", 13, 26, &font);
        benchmark::DoNotOptimize(font.faceId);
    }
}
BENCHMARK(BM_OpenGlyphFont);

} // namespace
