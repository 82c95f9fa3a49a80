// The test kit: writers of the game's file formats, written from the formats
// themselves and never from the engine's readers.
#pragma once
