// Holding an output name while the encoder runs. The name is picked before the encoder starts, and the
// encoder replaces whatever carries it; a second copy of the program converting a file of the same base
// name into the same folder must not pick the same name meanwhile. An empty file made under the name holds
// it, and goes again when the run has left it as it was.
#pragma once

#include "Unit_AppFunc.h"

#include <string>
#include <sys/types.h>

struct TReservedFile {
    std::string Path;
    bool Held = false; // false when no placeholder could be made (the folder may not take files)
    dev_t Device = 0;
    ino_t Inode = 0;
};

// The first free name that GetUniqueFileName gives for `path`, held by an empty file made there.
TReservedFile ReserveUniqueFileName(TFileFunc& files, const std::string& path);

// Removes the placeholder unless the encoder has put its output in its place.
void ReleaseReservedFile(TReservedFile& reserved);
