#include "OutputReservation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TReservedFile ReserveUniqueFileName(TFileFunc& files, const std::string& path) {
    TReservedFile reserved;
    // Another copy of the program may take the name between the look and the making: then look again.
    for (int tries = 0; tries < 100; ++tries) {
        reserved.Path = files.GetUniqueFileName(path);
        const int fd =
            ::open(reserved.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return reserved; // the encoder will say why it cannot write there
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            reserved.Held = true;
            reserved.Device = info.st_dev;
            reserved.Inode = info.st_ino;
        }
        ::close(fd);
        return reserved;
    }
    return reserved;
}

void ReleaseReservedFile(TReservedFile& reserved) {
    if (!reserved.Held) return;
    reserved.Held = false;
    struct stat info {};
    if (::lstat(reserved.Path.c_str(), &info) != 0) return;
    // Still our empty placeholder: the encoder failed or was stopped before it wrote anything there.
    if (S_ISREG(info.st_mode) && info.st_dev == reserved.Device && info.st_ino == reserved.Inode &&
        info.st_size == 0)
        ::unlink(reserved.Path.c_str());
}
