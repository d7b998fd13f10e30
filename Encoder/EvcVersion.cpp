/*
 * Fixed program name and version text, returned as pointers to string literals.
 */
#include "EvcVersion.h"

namespace evc {

const char* ProgramName() {
    return "evc";
}
const char* VersionText() {
    return "1.0";
}

} // namespace evc
