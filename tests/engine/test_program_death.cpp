// What a program that dies without tidying up (killed, crashed, out of memory) leaves behind: its encoder
// does not go on alone, and no file under an output's name keeps the next run from that name.
#include "OutputReservation.h"
#include "Platform.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs `body` in a child process that then dies at once (as by kill -9: no destructor, no tidying up), and
// returns what the child wrote into the pipe it was given.
template <typename Body> int RunAndDie(Body body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const int told = body();
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], &told, sizeof told);
        ::raise(SIGKILL);
    }
    ::close(pipe[1]);
    int told = -1;
    if (::read(pipe[0], &told, sizeof told) != ssize_t(sizeof told)) told = -1;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return told;
}

// Waits (generously: the machine may be busy) until the process has ended; it is reaped here, since this
// test is the subreaper that orphans come to.
bool EndsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST(ProgramDeath, AStartedProgramEndsWhenItsProgramIsKilled) {
    // Orphans come to this test rather than to the system's first process, so they can be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t encoder = RunAndDie([] {
        Platform::TCapturedProcess process;
        if (!Platform::StartCaptured({"/bin/sleep", "600"}, "", process)) return -1;
        return int(process.Id);
    });
    ASSERT_GT(encoder, 0);
    const bool ended = EndsWithin(encoder, std::chrono::seconds(60));
    if (!ended) {
        ::kill(encoder, SIGKILL);
        ::waitpid(encoder, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(ended) << "the started program outlived the program that started it";
}

TEST(ProgramDeath, AProgramThatCannotStartIsToldAsBefore) {
    Platform::TCapturedProcess process;
    EXPECT_FALSE(Platform::StartCaptured({"/no/such/program"}, "", process));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(Platform::StartCaptured({"/bin/true"}, "/no/such/folder", process));
    EXPECT_EQ(errno, ENOENT);
}

// A killed run leaves nothing under the output's name, and its hold does not keep the next run from it.
TEST(ProgramDeath, AKilledRunLeavesNoOutputNameBehind) {
    TempFolder folder;
    const std::string output = folder.File("a.rm");
    const int held = RunAndDie([&] {
        TFileFunc files;
        const TReservedFile reserved = ReserveUniqueFileName(files, output);
        return reserved.Held && reserved.Path == output ? 1 : 0;
    });
    ASSERT_EQ(held, 1);
    EXPECT_FALSE(std::filesystem::exists(output)) << "a file that looks like an output was left";

    TFileFunc files;
    TReservedFile next = ReserveUniqueFileName(files, output);
    EXPECT_EQ(next.Path, output);
    EXPECT_TRUE(next.Held);
    ReleaseReservedFile(next);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a hold was left behind";
}

// What already carries an output's name moves the output on to the next free one.
TEST(ProgramDeath, AnyKindOfFileUnderTheNameMovesTheOutputOn) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, "a.rm"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "a_1.rm"},
        {"a link to nowhere",
         [](const std::string& path) { std::filesystem::create_symlink("/no/such/file", path); }, "a_1.rm"},
        {"a file", [](const std::string& path) { WriteBytes(path, "x"); }, "a_1.rm"},
    };
    // A folder that is a file: nothing can be held there, and the name is handed on for the encoder to
    // say why it cannot write.
    {
        TempFolder folder;
        WriteBytes(folder.File("blocked"), "");
        TFileFunc files;
        TReservedFile reserved = ReserveUniqueFileName(files, folder.File("blocked/a.rm"));
        EXPECT_EQ(reserved.Path, folder.File("blocked/a.rm"));
        EXPECT_FALSE(reserved.Held);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        c.make(folder.File("a.rm"));
        TFileFunc files;
        TReservedFile reserved = ReserveUniqueFileName(files, folder.File("a.rm"));
        EXPECT_EQ(reserved.Path, folder.File(c.expected));
        EXPECT_TRUE(reserved.Held);
        // A second run meanwhile takes the next name, whatever its extension (names go by their base).
        for (const char* name : {"a.rm", "a.mp3"}) {
            TFileFunc otherFiles;
            TReservedFile other = ReserveUniqueFileName(otherFiles, folder.File(name));
            EXPECT_NE(files.GetFileBaseName(other.Path), files.GetFileBaseName(reserved.Path)) << name;
            ReleaseReservedFile(other);
        }
        ReleaseReservedFile(reserved);
    }
}

// A name with no room left for its hold beside it (".NAME.vantorel-hold" would pass the 255 bytes a file
// name may have) is held all the same, and a second run meanwhile takes the next name; a hold left by a
// killed run is as stale as a short one's.
TEST(ProgramDeath, ANameTooLongForItsHoldBesideItIsHeldAllTheSame) {
    const struct {
        const char* what;
        size_t baseBytes;
    } cases[] = {
        {"the hold just fits", 255 - 15 - 4},
        {"one byte more", 255 - 15 - 4 + 1},
        {"a base of 241 bytes", 241},
        {"the longest name", 255 - 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string base(c.baseBytes, 'y');
        const std::string output = folder.File(base + ".mp3");
        TFileFunc files;
        TReservedFile first = ReserveUniqueFileName(files, output);
        EXPECT_EQ(first.Path, output);
        EXPECT_TRUE(first.Held);
        EXPECT_TRUE(first.Refusal.empty()) << first.Refusal;
        EXPECT_LE(std::filesystem::path(first.HoldPath).filename().string().size(), 255u);
        EXPECT_TRUE(std::filesystem::exists(first.HoldPath));
        // Another run, for either extension of the base, must not be handed the held name.
        for (const char* ext : {".mp3", ".rm"}) {
            TFileFunc otherFiles;
            TReservedFile other = ReserveUniqueFileName(otherFiles, folder.File(base + ext));
            EXPECT_NE(otherFiles.GetFileBaseName(other.Path), base) << ext;
            ReleaseReservedFile(other);
        }
        ReleaseReservedFile(first);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a hold was left behind";

        const int held = RunAndDie([&] {
            TFileFunc dying;
            const TReservedFile reserved = ReserveUniqueFileName(dying, output);
            return reserved.Held && reserved.Path == output ? 1 : 0;
        });
        ASSERT_EQ(held, 1);
        TReservedFile after = ReserveUniqueFileName(files, output);
        EXPECT_EQ(after.Path, output) << "a killed run's hold still took the name";
        ReleaseReservedFile(after);
    }
}
