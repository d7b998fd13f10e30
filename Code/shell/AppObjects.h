// The single-instance objects of the program.
#pragma once

#include "Unit_AppFunc.h"

// Creates the conversion-control and utility objects once; later calls do nothing. The conversion control
// is also the settings' and the batch's object. The small helper objects (log, process test, text and file
// names) are made where they are used.
void CreateAppObjects();
