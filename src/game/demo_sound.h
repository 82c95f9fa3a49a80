// The demo game's sound, until the script's sound instructions exist.
//
// When the install directory holds "demosnd.txt" (only the bundled demo game
// ships one), game set-up plays what it lists through the sound manager,
// with the volume and mute settings, one request a line:
//   bgm NAME FADEMS      music from bgm.arc, faded in over FADEMS (0: at once)
//   se CHANNEL NAME      a sound effect from se.arc on channel 0..9
// Lines starting with '#' and blank lines are skipped; the file is read up
// to 4096 bytes. Without the file nothing happens.
#pragma once

void StartDemoSound();
