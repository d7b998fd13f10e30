#include "OutputReservation.h"

#include "PlatformFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

const char* const HoldSuffix = ".vantorel-hold";
// The longest file name, in bytes, that the file systems we write to take.
constexpr size_t kNameMax = 255;

// The folder part of a path, with its final "/" (empty for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1);
}

// The hold of an output whose own name leaves no room for the hold's: named after a hash of the base name,
// so that every extension of that base shares it, as names go by their base.
std::string BoundedHoldName(const std::string& baseName) {
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : baseName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(".") + hex + HoldSuffix;
}

// Failures after which the encoder cannot write the output either, and says why: the folder is missing,
// is no folder, or takes no files from us. Any other is a name that might be written without being held.
bool FolderTakesNoFiles(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == EROFS;
}

// True when the hold at `holdPath` belongs to a live run (or to someone else, whose files we leave alone).
bool HoldIsLive(const std::string& holdPath) {
    using namespace Platform;
    const int fd = OpenFile(holdPath, O_RDONLY | kOpenNoFollow | kOpenNonBlock | kOpenCloseOnExec);
    if (fd < 0) return errno != ENOENT;
    bool live = true;
    TFileId held, named;
    if (IsRegularFile(fd) && IsOwnFile(fd) && FileIdOf(fd, held) && TryLockExclusive(fd)) {
        // Nobody holds it: the run that made it has ended without giving it back. It goes, unless a run
        // giving its hold back has removed it meanwhile and the name now carries another.
        live = false;
        if (NameIdOf(holdPath, named) && named == held) ::unlink(holdPath.c_str());
    }
    ::close(fd);
    return live;
}

} // namespace

std::string HoldPathFor(const std::string& outputPath) {
    const std::string folder = FolderOf(outputPath);
    const std::string name = outputPath.substr(folder.size());
    if (1 + name.size() + std::strlen(HoldSuffix) > kNameMax)
        return folder + BoundedHoldName(TFileFunc().GetFileBaseName(outputPath));
    return folder + "." + name + HoldSuffix;
}

bool OutputNameTaken(const std::string& outputPath) {
    Platform::TFileId carrier;
    if (Platform::NameIdOf(outputPath, carrier)) return true;
    // A folder that is missing or cannot be read holds nothing: the encoder will say why it cannot write.
    if (errno != ENOENT) return false;
    // A name is taken by its base name, whatever the extension (a.rm takes a.mp3 too): so is a hold.
    const std::string folder = FolderOf(outputPath);
    const TFileFunc files;
    const std::string base = files.GetFileBaseName(outputPath);
    // A long name's hold goes by a hash of the base.
    if (HoldIsLive(folder + BoundedHoldName(base))) return true;
    const std::string prefix = "." + base + ".", suffix = HoldSuffix;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool taken = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(suffix))
            continue;
        const std::string held = name.substr(1, name.size() - 1 - suffix.size());
        if (files.GetFileBaseName(held) == base && HoldIsLive(folder + name)) {
            taken = true;
            break;
        }
    }
    ::closedir(dir);
    return taken;
}

TReservedFile ReserveUniqueFileName(TFileFunc& files, const std::string& path) {
    TReservedFile reserved;
    // Another copy of the program may take the name between the look and the making: then look again.
    for (int tries = 0; tries < 100; ++tries) {
        reserved.Path = files.GetUniqueFileName(path, OutputNameTaken);
        reserved.HoldPath = HoldPathFor(reserved.Path);
        const int fd =
            Platform::OpenFile(reserved.HoldPath, O_RDWR | O_CREAT | O_EXCL | Platform::kOpenCloseOnExec |
                                                      Platform::kOpenNoFollow);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            // The encoder will say why it cannot write there; a name it could write is not used unheld.
            const int error = errno;
            if (!FolderTakesNoFiles(error))
                reserved.Refusal = "its output name cannot be held against another conversion: " +
                                   HoldPathFor(reserved.Path) + ": " + std::strerror(error);
            return reserved;
        }
        // Locked before anyone could call it stale; a run that removed it in that moment makes us look again.
        if (!Platform::TryLockExclusive(fd) || Platform::NameCount(fd) <= 0) {
            ::close(fd);
            continue;
        }
        reserved.Held = true;
        reserved.HoldFd = fd;
        return reserved;
    }
    reserved.Refusal = "its output name cannot be held: other conversions kept taking the names free for it";
    return reserved;
}

void ReleaseReservedFile(TReservedFile& reserved) {
    if (!reserved.Held) return;
    reserved.Held = false;
    // Removed while still locked, so that no other run takes it for a stale one and removes a newer hold.
    ::unlink(reserved.HoldPath.c_str());
    ::close(reserved.HoldFd);
    reserved.HoldFd = -1;
}
