/*
 * Tests processor features through CPUID and turns them into the kernel flags the display keeps.
 * Each test first checks that the leaf it needs exists: HasCpuid, then the highest standard or
 * extended leaf, then an EDX bit of leaf 1 or of the first extended leaf. On a non-x86 build every
 * test gives 0. GetSimdFlags gathers the tests through GetCpuFeatures, and it and HasAvx2 both
 * report nothing under TESSIVON_CPU=plain.
 */
#include "gfx/cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define TESSIVON_X86 1
#else
#define TESSIVON_X86 0
#endif

namespace {

// The first extended leaf: its EAX gives the highest extended leaf, and the leaf after it holds
// the extended feature bits in EDX.
constexpr uint32_t EXT_LEAF_BASE = 0x80000000u;

// EAX, EBX, ECX, EDX of a leaf; all zero on other processors.
void QueryLeaf(uint32_t leaf, uint32_t regs[4]) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if TESSIVON_X86
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
#else
    (void)leaf;
#endif
}

int StandardEdxBit(int bit) {
    // With a highest standard leaf of 0, leaf 1 cannot be asked, so every standard feature reads
    // as absent.
    if (GetMaxCpuidLeaf() == 0) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(1, r);
    return (r[3] >> bit) & 1;
}

int ExtendedEdxBit(int bit) {
    // A processor whose highest extended leaf is below base + 1 (0 without extended leaves)
    // reports no extended feature.
    if (GetMaxExtCpuidLeaf() < EXT_LEAF_BASE + 1) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(EXT_LEAF_BASE + 1, r);
    return (r[3] >> bit) & 1;
}

} // namespace

int HasCpuid() {
#if TESSIVON_X86
    // __get_cpuid_max tests the ID flag of EFLAGS where that can fail (32-bit
    // processors); every 64-bit processor has CPUID.
    return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
    return 0;
#endif
}

uint32_t GetMaxCpuidLeaf() {
    if (!HasCpuid()) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(0, r);
    return r[0];
}

int HasExtCpuid() {
    if (!HasCpuid()) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(EXT_LEAF_BASE, r);
    // Without extended leaves the returned EAX need not reach the base, so a value below it counts
    // as none.
    return r[0] >= EXT_LEAF_BASE ? 1 : 0;
}

uint32_t GetMaxExtCpuidLeaf() {
    if (!HasExtCpuid()) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(EXT_LEAF_BASE, r);
    return r[0];
}

int GetCpuVendor(char* vendor) {
    if (!vendor || GetMaxCpuidLeaf() == 0) {
        return 0;
    }
    uint32_t r[4];
    QueryLeaf(0, r);
    // The vendor text lies in EBX, EDX, ECX in that order, not in register order.
    memcpy(vendor, &r[1], 4);     // EBX
    memcpy(vendor + 4, &r[3], 4); // EDX
    memcpy(vendor + 8, &r[2], 4); // ECX
    vendor[12] = 0;
    return 1;
}

int HasFpu() {
    return StandardEdxBit(0);
}
int HasMmx() {
    return StandardEdxBit(23);
}
int HasSse() {
    return StandardEdxBit(25);
}
int HasSse2() {
    return StandardEdxBit(26);
}
int Has3dNow() {
    return ExtendedEdxBit(31);
}
int HasAvx2() {
    // The variable is checked before the processor, so the plain kernels can be forced even where
    // AVX2 runs.
    const char* force = getenv("TESSIVON_CPU");
    if (force && strcmp(force, "plain") == 0) {
        return 0;
    }
#if TESSIVON_X86
    // The compiler's own check also asks whether the system saves the wide
    // registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
    return 0;
#endif
}
int Has3dNowExt() {
    return ExtendedEdxBit(30);
}

CpuFeatures* GetCpuFeatures(CpuFeatures* record) {
    if (!HasCpuid()) {
        return record;
    }
    GetCpuVendor(record->vendor);
    record->fpu = uint32_t(HasFpu());
    record->mmx = uint32_t(HasMmx());
    record->threeDNow = uint32_t(Has3dNow());
    record->threeDNowExt = uint32_t(Has3dNowExt());
    record->sse = uint32_t(HasSse());
    record->sse2 = uint32_t(HasSse2());
    return record;
}

uint32_t GetSimdFlags() {
    const char* force = getenv("TESSIVON_CPU");
    if (force && strcmp(force, "plain") == 0) {
        return 0;
    }
    // Zero-initialised because GetCpuFeatures leaves the record untouched without CPUID, so every
    // feature then reads 0.
    CpuFeatures features{};
    GetCpuFeatures(&features);
    // The packed kernels are SSE2; a processor without it takes the plain ones.
    uint32_t mmx = features.mmx && features.sse2 ? SIMD_MMX : 0;
    // For example, mmx and sse present without sse2 gives SIMD_SSE alone, 2.
    return (features.sse ? SIMD_SSE : 0) | mmx;
}

void Fill16(uint16_t* dst, uint16_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        dst[i] = value;
    }
}

void Fill32(uint32_t* dst, uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        dst[i] = value;
    }
}
