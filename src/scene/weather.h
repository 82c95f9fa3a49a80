// Weather: falling snow or rain particles in three depth planes, drawn over
// the scene in every frame. Each particle is cut by an optional clip bit mask
// (.fil: a set bit hides the weather at that point of the background picture)
// and passes behind the sprites, their overlays and the small screen.
#pragma once

#include <cstdint>

constexpr int32_t WEATHER_PLANES = 3;
constexpr int32_t WEATHER_PARTICLES = 100;
constexpr int32_t WEATHER_NAME_SIZE = 12;
constexpr int32_t WEATHER_DENSITY_MAX = 1; // densities 0 and 1 (more)
// Kinds 1..WEATHER_KIND_MAX have particles.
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
    int32_t kind;    // 1 small snow, 2 rain, 3 large snow, 4 and 5 drifting left and
                     // right; any other value draws nothing
    int32_t density; // 0 or 1
    uint32_t lastSpawn[WEATHER_PLANES];
    uint32_t filWidth; // the clip bit mask
    uint32_t filHeight;
    uint32_t filRowBytes; // (width + 7) >> 3
    uint8_t* filBits;     // the bit mask, 8-byte aligned: rows top down, MSB leftmost
    char filName[WEATHER_NAME_SIZE];
    WeatherParticle particles[WEATHER_PLANES][WEATHER_PARTICLES];
};
// Read-only view of gWeather (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const WeatherState& gWeather;
} // namespace view

// The particle sheets' masks (snow.msk for SLOT_SNOW, rain.msk for
// SLOT_RAIN) and a work mask of each sheet's size that a particle's clipped
// mask is written into before it is drawn. Loaded at game set-up.
struct WeatherSheet {
    uint8_t* mask; // width x height bytes, like the sheet
    uint8_t* work; // width x height bytes
    int32_t width;
    int32_t height;
};
struct WeatherSheets {
    WeatherSheet snow;
    WeatherSheet rain;
};
// Read-only view of gWeatherSheets (scene/scene_blocks.h); written only by scene/.
namespace view {
extern const WeatherSheets& gWeatherSheets;
} // namespace view

// Loads both sheets' masks from CHIP.ARC at the size of the pictures already
// in SLOT_SNOW and SLOT_RAIN and makes their work masks. 1, or 0 (nothing
// kept) when a picture is missing or a mask is missing, damaged or of
// another size than its picture.
int LoadWeatherSheets();
// Frees the sheets' masks and work masks.
void FreeWeatherSheets();

// Moves, spawns and draws the particles into SLOT_FRAME (frames 0 draws
// them where they stand). 0 when the weather is off or hidden (the hook says
// a save, load or settings screen is open); 1 otherwise, drawn or not.
int UpdateWeather(int32_t frames);
// The weather instruction: any kind (0 off; one outside 1..5 runs but has no
// particles and draws nothing) and density 0 or 1, with fill nonzero to
// pre-fill the screen with particles of a kind 1..5. A real change of kind
// (not among 3, 4 and 5) while weather runs or fill is asked clears every
// particle first. The caller checks the density.
void SetWeather(int32_t kind, int32_t density, int32_t fill);
// The sway of plane d (0..2) at index i (0..479): the integer part of
// A x sin(pi x i / 240) with A = 8, 6, 4, exact at the half amplitudes.
int32_t GetWeatherSway(int32_t d, int32_t i);

// Loads the clip bit mask file (name + ".fil") from archive into gWeather,
// replacing the previous one, and records its name. 1 or 0 (then no mask).
int LoadFil(const char* archive, const char* name);
// Frees the clip bit mask and clears its name.
void FreeFil();
