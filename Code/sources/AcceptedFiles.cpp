#include "AcceptedFiles.h"

#include "TextOps.h"

namespace {

const char* const AcceptedExtensions[] = {".3gp", ".3g2", ".avi", ".m4v", ".mp4",  ".mpeg", ".mpg", ".asf",
                                          ".mov", ".wmv", ".vob", ".rm",  ".rmvb", ".flv",  ".swf"};

} // namespace

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AsciiLowerCase(path.substr(dot));
}

bool HasAcceptedExtension(const std::string& path) {
    const std::string extension = LowerExtension(path);
    for (const char* accepted : AcceptedExtensions)
        if (extension == accepted) return true;
    return false;
}
