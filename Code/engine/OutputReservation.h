// Holding an output name while the encoder runs. The name is picked before the encoder starts, and the
// encoder replaces whatever carries it; a second copy of the program converting a file of the same base
// name into the same folder must not pick the same name meanwhile. A hidden hold file beside the output
// (".NAME.vantorel-hold", or for a name too long to allow that, one named after a hash of its base), locked
// for as long as this program holds the name, says so: nothing that looks like an output is made before the
// encoder makes it. The lock goes with the program however it ends, so a hold left by a killed run is stale
// and the next run that comes by clears it and takes the plain name.
#pragma once

#include "Unit_AppFunc.h"

#include <string>

struct TReservedFile {
    std::string Path;
    bool Held = false; // false when no hold could be made (the folder may not take files)
    // Why the name may not be used: it could be written, but not held. Empty when it was held, or when the
    // folder takes no files and the encoder will say so.
    std::string Refusal;
    std::string HoldPath;
    int HoldFd = -1;
};

// The hidden file that holds an output name: ".NAME.vantorel-hold", or where that would be longer than a
// file name may be, "." + a hash of the base name + ".vantorel-hold".
std::string HoldPathFor(const std::string& outputPath);

// True when something carries the name (a file, a folder, a link) or another run holds it; a stale hold
// of ours found on the way is removed. False when the folder cannot be looked into.
bool OutputNameTaken(const std::string& outputPath);

// The first free name that GetUniqueFileName gives for `path`, skipping names OutputNameTaken calls taken,
// held until ReleaseReservedFile. A name that could not be held carries its Refusal.
TReservedFile ReserveUniqueFileName(TFileFunc& files, const std::string& path);

// Gives the name back (the encoder's output, if any, stays).
void ReleaseReservedFile(TReservedFile& reserved);
