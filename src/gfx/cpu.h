// Processor features that select the pixel kernels.
//
// The display asks GetSimdFlags once per set-up and keeps bit 0 as its mmx
// flag and bit 1 as its sse flag; the kernels test those flags. The packed
// kernels are SSE2 and give the same pixels as the plain ones.
// TESSIVON_CPU=plain makes GetSimdFlags report no features, so the plain
// kernels can be forced.
#pragma once

#include <cstdint>

struct CpuFeatures {
    char vendor[13];
    uint32_t fpu;
    uint32_t mmx;
    uint32_t threeDNow;
    uint32_t threeDNowExt;
    uint32_t sse;
    uint32_t sse2;
};

constexpr uint32_t SIMD_MMX = 1;
constexpr uint32_t SIMD_SSE = 2;

// (sse ? SIMD_SSE : 0) | (mmx ? SIMD_MMX : 0); 0 with TESSIVON_CPU=plain.
uint32_t GetSimdFlags();
// Runs the tests below into record (which it does not clear first); without
// CPUID it changes nothing. Returns record.
CpuFeatures* GetCpuFeatures(CpuFeatures* record);

int HasCpuid();
int HasExtCpuid();
uint32_t GetMaxCpuidLeaf();
uint32_t GetMaxExtCpuidLeaf();
// The 12-character vendor text and a 0 into vendor (13 bytes); 0 when the
// highest standard leaf is 0 or vendor is NULL, the buffer untouched.
int GetCpuVendor(char* vendor);
int HasFpu();
int HasMmx();
int Has3dNow();
int Has3dNowExt();
int HasSse();
int HasSse2();
// 1 when the processor has AVX2 and the system keeps its registers (the wide
// rows of the blend run then); 0 elsewhere and with TESSIVON_CPU=plain.
int HasAvx2();

// Store a 16-bit or 32-bit value count times from dst on.
void Fill16(uint16_t* dst, uint16_t value, uint32_t count);
void Fill32(uint32_t* dst, uint32_t value, uint32_t count);
