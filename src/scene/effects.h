// What the frame update draws over the scene, in one include for its
// callers: the effect animations (effect_anim.h), the weather (weather.h),
// the screen effects (screenfx.h) and the HUD and TV frame (hud.h).
#pragma once

#include "scene/effect_anim.h"
#include "scene/hud.h"
#include "scene/screenfx.h"
#include "scene/weather.h"
