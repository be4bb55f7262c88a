// The host simulator's --decode: reading the bottom row of captured pictures.
#pragma once

#include "options.h"

// Says which eye each picture of options.decode is for (a folder: its .png files in name order)
// and, for more than one, whether the eyes alternate starting with the left one, as a captured
// run of frame pairs should. Returns the exit status.
int DecodePictures(const Options &options);
