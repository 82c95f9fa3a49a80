// Weather: falling snow or rain particles in three depth planes.
//
// Built so far: the state record (zeroed at game set-up, written into game
// saves) and the loader of its clip bit mask. Not built yet: the particles;
// UpdateWeather in effects.h draws nothing meanwhile.
#pragma once

#include <cstdint>

constexpr int32_t WEATHER_PLANES = 3;
constexpr int32_t WEATHER_PARTICLES = 100;
constexpr int32_t WEATHER_NAME_SIZE = 12;
constexpr int32_t WEATHER_KIND_MAX = 5;
constexpr int32_t WEATHER_PHASE_COUNT = 240;
constexpr int32_t WEATHER_SPEED_MAX = 4;

// One particle; saved as 24 bytes (the last 4 are reserved zeros).
struct WeatherParticle {
    uint32_t alive;
    int32_t phase; // 0..239: start index into the sway table
    int32_t speed; // 0..4, added to the plane's base speed
    int32_t x;     // screen position of the top-left
    int32_t y;
    uint32_t reserved;
};

// Saved as 7256 bytes.
struct WeatherState {
    uint32_t active;
    int32_t kind;    // 1 small snow, 2 rain, 3 large snow, 4 and 5 drifting left and right
    int32_t density; // 0 or 1
    uint32_t lastSpawn[WEATHER_PLANES];
    uint32_t filWidth; // the clip bit mask
    uint32_t filHeight;
    uint32_t filRowBytes; // (width + 7) >> 3
    uint8_t* filRaw;      // allocation of the bit mask
    uint8_t* filBits;     // 8-byte-aligned view: rows top down, MSB leftmost
    char filName[WEATHER_NAME_SIZE];
    WeatherParticle particles[WEATHER_PLANES][WEATHER_PARTICLES];
};
extern WeatherState gWeather;

// Loads the clip bit mask file (name + ".fil") from archive into gWeather,
// replacing the previous one, and records its name. 1 or 0 (then no mask).
int LoadFil(const char* archive, const char* name);
// Frees the clip bit mask and clears its name.
void FreeFil();
