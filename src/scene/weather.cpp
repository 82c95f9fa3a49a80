#include "scene/weather.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/qip.h"
#include "base/alloc.h"
#include "base/errtext.h"

WeatherState gWeather;

// Larger masks than the screen are refused.
constexpr uint32_t kFilMaxSide = 4096;

void FreeFil() {
    free(gWeather.filRaw);
    gWeather.filRaw = nullptr;
    gWeather.filBits = nullptr;
    gWeather.filWidth = 0;
    gWeather.filHeight = 0;
    gWeather.filRowBytes = 0;
    memset(gWeather.filName, 0, sizeof gWeather.filName);
}

int LoadFil(const char* archive, const char* name) {
    FreeFil();
    char file[WEATHER_NAME_SIZE + 8];
    if (snprintf(file, sizeof file, "%s.fil", name) >= static_cast<int>(sizeof file) ||
        strlen(name) >= sizeof gWeather.filName) {
        return 0;
    }
    FilHeader header{};
    if (!ReadFilHeader(file, archive, &header) || header.width == 0 || header.height == 0 ||
        header.width > kFilMaxSide || header.height > kFilMaxSide) {
        return 0;
    }
    uint32_t rowBytes = (header.width + 7) >> 3;
    size_t size = static_cast<size_t>(rowBytes) * header.height;
    uint8_t* raw = nullptr;
    uint8_t* bits = nullptr;
    if (!AllocAligned8(size, &bits, &raw)) {
        return 0;
    }
    if (!ReadFilBitmap(file, archive, bits, size)) {
        free(raw);
        return 0;
    }
    gWeather.filRaw = raw;
    gWeather.filBits = bits;
    gWeather.filWidth = header.width;
    gWeather.filHeight = header.height;
    gWeather.filRowBytes = rowBytes;
    snprintf(gWeather.filName, sizeof gWeather.filName, "%s", name);
    return 1;
}
