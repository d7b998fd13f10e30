// The single-instance objects of the program.
#pragma once

#include "Unit_AppFunc.h"

// Creates the conversion-control and utility objects once; later calls do nothing. The small helper
// objects (log, process test, text and file names) are made where they are used.
void CreateAppObjects();
