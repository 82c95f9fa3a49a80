// The game connects the subsystems below it: the hooks through which the
// scene, the text and the script tell the game something or ask it, without
// calling up.
#pragma once

// Sets every hook of the subsystems to the game's own functions. Called first
// by game set-up; tests that drive a subsystem without the whole game call it
// too. Connecting again changes nothing.
void ConnectGameHooks();
