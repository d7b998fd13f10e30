/*
 * Decides from a path whether a file can be offered for conversion. The extension after the last
 * point of the last path part is lowered and matched against a fixed list. FileRefusal runs
 * existence, type, extension and readability checks in that order and returns the first reason in
 * the user's words, or an empty string.
 */
#include "AcceptedFiles.h"

#include "TextOps.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const AcceptedExtensions[] = {".3gp", ".3g2", ".avi", ".m4v", ".mp4",  ".mpeg", ".mpg", ".asf",
                                          ".mov", ".wmv", ".vob", ".rm",  ".rmvb", ".flv",  ".swf"};

} // namespace

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A point before the last slash belongs to a folder name, so "dir.v/clip" has no extension;
    // "clip." yields "." which matches no accepted extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AsciiLowerCase(path.substr(dot));
}

bool HasAcceptedExtension(const std::string& path) {
    const std::string extension = LowerExtension(path);
    for (const char* accepted : AcceptedExtensions)
        if (extension == accepted) return true;
    return false;
}

std::string FileRefusal(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return "no such file";
        if (errno == ENAMETOOLONG) return "its full path is longer than the system's limit";
        // Any other stat failure, such as a folder on the path that cannot be searched, is told in
        // the system's own words.
        return std::strerror(errno);
    }
    // This comes before the extension check, so a folder named "x.avi" is refused as a folder.
    if (S_ISDIR(info.st_mode)) return "a folder, not a file";
    // A pipe or a device would hold the probe (and the encoder) for ever.
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (!HasAcceptedExtension(path)) {
        const std::string extension = LowerExtension(path);
        return "not a kind of file Vantorel converts (" + (extension.empty() ? "no extension" : extension) +
               ")";
    }
    // Told as what it is, not as a file that cannot be read as a video.
    if (::access(path.c_str(), R_OK) != 0)
        return errno == EACCES ? "permission denied" : std::strerror(errno);
    return std::string();
}
