// The INI store: what it reads, and the exact bytes it leaves on disk.
#include "IniFiles32.h"
#include "TempFolder.h"
#include "TextOps.h"
#include "unprivileged_rerun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Each test gets a fresh TempFolder and the path of settings.ini inside it. The fixture never
// creates the file, so a test starts with it absent unless the test writes it.
class IniFileTest : public ::testing::Test {
  protected:
    TempFolder folder;
    // This relies on folder being declared above it: members are built in declaration order, so
    // swapping the two lines would call File on a folder not yet constructed.
    const std::string path = folder.File("settings.ini");

    // Lists every name directly in the folder, so a test can show that a save left no scratch or
    // half-written copy beside the file. The iteration order is unspecified, but the tests only
    // compare lists of a single entry.
    Strings FolderEntries() const {
        Strings names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename());
        return names;
    }
};

// An absent file reads as empty and the first write creates it. An erase that finds nothing must
// leave the file uncreated, which shows that erasing an absent section does not save.
TEST_F(IniFileTest, MissingFileReadsDefaultsAndTheFirstWriteMakesThreeLines) {
    TIniFile32 ini(path);
    EXPECT_EQ(ini.ReadString("A", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("A", "k", 17), 17);
    // The list is seeded with "stale" to prove that ReadSections replaces what the list held
    // rather than appending to it.
    Strings sections{"stale"};
    ini.ReadSections(&sections);
    EXPECT_TRUE(sections.empty());
    ini.EraseSection("A");
    EXPECT_FALSE(fs::exists(path)) << "an erase of an absent section must not write";

    ini.WriteString("A", "k", "v");
    // The new section is preceded by an empty line even though it is the first thing in the file;
    // the NewFile and ValueWrittenUntrimmed cases expect the same.
    EXPECT_EQ(ReadBytes(path), "\r\n[A]\r\nk=v\r\n");
    // A second object reads the file from disk, so the value is shown to round-trip through the
    // bytes and not only through the first object's memory.
    EXPECT_EQ(TIniFile32(path).ReadString("A", "k", ""), "v");
}

// One file that holds most of the matching rules at once.
const char* const MatchingFile = "top=0\r\n"
                                 "[a]\r\n"
                                 "k=1\r\n"
                                 " Spaced \t=\t val \t\r\n"
                                 "Key=a=b\r\n"
                                 "Empty=  \r\n"
                                 "Empty=2\r\n"
                                 ";Semi=1\r\n"
                                 ";note\r\n"
                                 "=nokey\r\n"
                                 "[ B ]\r\n"
                                 "x=1\r\n"
                                 "[A]\r\n"
                                 "k=second\r\n"
                                 "last=9\r\n"
                                 "[]\r\n"
                                 "e=empty name\r\n"
                                 " [D]\t\r\n"
                                 "d=1\r\n";

// Every case reads from the one MatchingFile. The default "-" stands apart from any real value, so
// it marks both "not found" and "found but empty".
TEST_F(IniFileTest, ReadStringFollowsTheMatchingRules) {
    WriteBytes(path, MatchingFile);
    const TIniFile32 ini(path);
    struct Case {
        std::string section, key, expected;
    } cases[] = {
        // clang-format off
        {"A", "k", "1"},          // header matched without regard to case; the upper one wins
        {"a", "K", "-"},          // keys heed case
        {"a", "Spaced", "val"},   // blanks and tabs around key and value go
        {"a", " Spaced", "-"},    // the name asked for is not trimmed
        {"a", "Key", "a=b"},      // the value may hold "="
        {"a", "Empty", "-"},      // an empty value gives the default; the later line is not consulted
        {"a", ";Semi", "1"},      // no comment syntax
        {"a", "Semi", "-"},
        {"a", "", "-"},           // the empty key never matches, even the line "=nokey"
        {"a", "top", "-"},        // lines above the first header belong to no section
        {"", "top", "-"},
        {"B", "x", "-"},          // blanks inside the brackets: listed, but not found by name
        {" B ", "x", "1"},        // ... except by the very same text
        {"D", "d", "-"},          // blanks outside the brackets: listed, but not found by name
        {"a", "x", "-"},          // the walk stops at the next header
        {"a", "last", "-"},       // the lower duplicate section is never read
        {"", "e", "empty name"},  // "[]" is a section with the empty name
        {"missing", "k", "-"},
        // clang-format on
    };
    // SCOPED_TRACE tags any failure with the section and key being asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.section + "] " + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.expected);
    }
    Strings sections{"stale"};
    ini.ReadSections(&sections);
    // Headers are listed in file order with case duplicates kept ("a", "A") and names trimmed ("[
    // B ]" gives "B", " [D]\t" gives "D"), even though lookups by those trimmed names fail in the
    // cases above. The "top" line before the first header adds no entry.
    EXPECT_EQ(sections, (Strings{"a", "B", "A", "", "D"}));
}

// Traced: "  [ one ]  " gives "one" and "[\ttwo]" gives "two". A lone "[" or "]", "[three" without
// a closing bracket, and "x[y]" (which does not begin with a bracket) give nothing. "[]x]" gives
// "]x", everything between the first and the last bracket.
TEST_F(IniFileTest, ReadSectionsTrimsInsideAndOutside) {
    WriteBytes(path, "  [ one ]  \r\n[\ttwo]\r\n[\r\n]\r\n[three\r\n[]x]\r\nx[y]\r\n");
    Strings sections;
    TIniFile32(path).ReadSections(&sections);
    EXPECT_EQ(sections, (Strings{"one", "two", "]x"}));
    // A null list is treated as a caller error: it raises std::invalid_argument with exactly this
    // text instead of doing nothing.
    try {
        TIniFile32(path).ReadSections(nullptr);
        ADD_FAILURE() << "no error without a list to fill";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Param Strings must be assigned");
    }
}

// -99 marks a value that is refused as a whole, so the default comes back. The hex prefixes 0x,
// 0X, $, x and X all work, and a sign may stand before the prefix ("-0xFF" is -255) but not after
// it ("0x-1"). Hex is read as a 32-bit pattern, so "$FFFFFFFF" is -1, yet more than eight hex
// digits are refused even when they are leading zeros. Decimal must fit in int32. Outer blanks are
// trimmed; inner ones fail.
TEST_F(IniFileTest, ReadIntegerTakesDecimalAndHexadecimalForms) {
    struct Case {
        std::string value;
        int32_t expected;
    } cases[] = {
        {"0xFF", 255},
        {"0XFF", 255},
        {"$FF", 255},
        {"$ff", 255},
        {"xFF", 255},
        {"XfF", 255},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {" 42 ", 42},
        {"-0xFF", -255},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0x", -99},
        {"12abc", -99},
        {"", -99},
        {"$", -99},
        {"$100000000", -99},
        {"$0000000FF", -99},
        {"2147483648", -99},
        {"1.5", -99},
        {"0x-1", -99},
        {"$G", -99},
        {"1 2", -99},
        {"--1", -99},
    };
    // All the values go into one file under keys k0, k1, and so on, so a single object reads the
    // whole table and each key's number points back to its row.
    std::string bytes = "[N]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        bytes += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    WriteBytes(path, bytes);
    const TIniFile32 ini(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("value \"" + cases[i].value + "\"");
        EXPECT_EQ(ini.ReadInteger("N", "k" + std::to_string(i), -99), cases[i].expected);
    }
    // A key that does not exist also yields the default.
    EXPECT_EQ(ini.ReadInteger("N", "absent", 3), 3);
}

// One write scenario: the starting bytes (or no file at all), an action on the object, and the
// exact bytes that must be on disk afterwards.
struct WriteCase {
    const char* name;
    std::optional<std::string> before; // no value: the file does not exist
    std::function<void(TIniFile32&)> change;
    std::string after;
};

// Each parameter gets its own TempFolder, so the cases never share a file.
class IniWriteTest : public ::testing::TestWithParam<WriteCase> {
  protected:
    TempFolder folder;
};

// The object is built after the starting bytes are written, so it sees them. After the action, the
// disk must hold exactly the expected bytes, and a fresh read must give the same lines the object
// holds.
TEST_P(IniWriteTest, LeavesExactBytes) {
    const WriteCase& c = GetParam();
    const std::string path = folder.File("f.ini");
    if (c.before) WriteBytes(path, *c.before);
    TIniFile32 ini(path);
    c.change(ini);
    EXPECT_EQ(ReadBytes(path), c.after);
    // What is on disk reads back as the lines the object holds.
    EXPECT_EQ(TIniFile32(path).GetLines(), ini.GetLines());
}

// A literal with the NUL bytes inside it.
template <size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the literal's terminating NUL, so N - 1 keeps every byte, including embedded NULs
    // that a const char* constructor would stop at.
    return std::string(text, N - 1);
}

// Write and Erase capture their arguments by value, because the lambdas live in the table long
// after these calls return.
auto Write(std::string section, std::string key, std::string value) {
    return [=](TIniFile32& ini) { ini.WriteString(section, key, value); };
}
auto Erase(std::string section) {
    return [=](TIniFile32& ini) { ini.EraseSection(section); };
}

// Traced from the rows below. Every save writes CR LF. A replaced key's line is rewritten as
// key=value, losing its spacing and tail. A new key goes directly above the next header, below any
// empty lines. A new section is appended after an empty line. An empty key writes no key line but
// still saves. A NUL ends the text that is read. A byte order mark stays part of the first line,
// so that header is not recognised. An erased section becomes one empty line, or nothing when it
// opens the file.
const WriteCase WriteCases[] = {
    {"NewFile", std::nullopt, Write("A", "k", "v"), "\r\n[A]\r\nk=v\r\n"},
    {"NewFileEmptyKey", std::nullopt, Write("S", "", "v"), "\r\n[S]\r\n"},
    {"EmptyKeyStillSaves", "[A]\n k=1\n", Write("A", "", "v"), "[A]\r\n k=1\r\n"},
    {"ReplaceLosesSpacing", "[A]\r\n k = old ; c\r\nz=1\r\n", Write("A", "k", "new"),
     "[A]\r\nk=new\r\nz=1\r\n"},
    {"ReplaceFirstOfTwo", "[A]\r\nk=1\r\nk=2\r\n", Write("A", "k", "3"), "[A]\r\nk=3\r\nk=2\r\n"},
    {"InsertBelowBlankAboveNextHeader", "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n", Write("A", "n", "2"),
     "[A]\r\nk=1\r\n\r\nn=2\r\n[B]\r\nx=1\r\n"},
    {"AppendAtEndWithoutLineEnd", "[A]\r\nk=1", Write("A", "n", "2"), "[A]\r\nk=1\r\nn=2\r\n"},
    {"NewSectionAfterOthers", "[A]\r\nk=1\r\n", Write("B", "x", "y"), "[A]\r\nk=1\r\n\r\n[B]\r\nx=y\r\n"},
    {"HeaderCaseIgnored", "[Main]\r\n", Write("MAIN", "k", "v"), "[Main]\r\nk=v\r\n"},
    {"KeyCaseHeeded", "[A]\r\nK=1\r\n", Write("A", "k", "2"), "[A]\r\nK=1\r\nk=2\r\n"},
    {"UpperDuplicateWins", "[A]\r\nk=1\r\n[A]\r\nk=2\r\n", Write("a", "k", "9"),
     "[A]\r\nk=9\r\n[A]\r\nk=2\r\n"},
    {"BlanksInBracketsNotFound", "[ A ]\r\nk=1\r\n", Write("A", "k", "2"),
     "[ A ]\r\nk=1\r\n\r\n[A]\r\nk=2\r\n"},
    {"ValueWrittenUntrimmed", "", Write("A", "k", "  v  "), "\r\n[A]\r\nk=  v  \r\n"},
    {"PreambleKept", ";comment\r\nloose\r\n[A]\r\n", Write("A", "k", "v"),
     ";comment\r\nloose\r\n[A]\r\nk=v\r\n"},
    {"WriteInteger", "[A]\r\n",
     [](TIniFile32& ini) {
         // Each new key is appended below the previous one, in call order.
         ini.WriteInteger("A", "neg", -42);
         ini.WriteInteger("A", "zero", 0);
         // -2147483647 - 1 spells the int32 minimum without the literal 2147483648, which does not
         // fit in int before the negation.
         ini.WriteInteger("A", "min", -2147483647 - 1);
     },
     "[A]\r\nneg=-42\r\nzero=0\r\nmin=-2147483648\r\n"},
    // Line ends: whatever was read, CR LF is written.
    {"LfOnly", "[A]\nk=1\n[B]\nx=1\n", Write("B", "x", "2"), "[A]\r\nk=1\r\n[B]\r\nx=2\r\n"},
    {"CrOnly", "[A]\rk=1\r", Write("A", "k", "2"), "[A]\r\nk=2\r\n"},
    {"LfCrIsTwoLineEnds", "x=1\r\n\r\n[A]\n\rk=1", Write("A", "k", "2"), "x=1\r\n\r\n[A]\r\n\r\nk=2\r\n"},
    {"NulEndsTheText", Bytes("[A]\r\nk=1\r\n\0[B]\r\nx=1\r\n"), Write("A", "k", "2"), "[A]\r\nk=2\r\n"},
    {"NulInsideALine", Bytes("[A]\r\nk=1\0tail\r\nz=2\r\n"), Write("A", "n", "3"), "[A]\r\nk=1\r\nn=3\r\n"},
    {"ByteOrderMarkBelongsToTheFirstLine", "\xEF\xBB\xBF[A]\r\nk=1\r\n", Write("A", "k", "2"),
     "\xEF\xBB\xBF[A]\r\nk=1\r\n\r\n[A]\r\nk=2\r\n"},
    // Erase.
    {"EraseFirstLeavesNothing", "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n", Erase("a"), "[B]\r\nx=1\r\n"},
    {"EraseMiddleLeavesOneEmptyLine", "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n;c\r\n\r\n[C]\r\ny=1\r\n", Erase("B"),
     "[A]\r\nk=1\r\n\r\n\r\n[C]\r\ny=1\r\n"},
    {"EraseLast", "[A]\r\nk=1\r\n[B]\r\nx=1", Erase("b"), "[A]\r\nk=1\r\n\r\n"},
    {"EraseUpperDuplicateOnly", "[A]\r\n1=1\r\n[B]\r\n[A]\r\n2=2\r\n", Erase("A"), "[B]\r\n[A]\r\n2=2\r\n"},
    {"EraseAfterPreamble", "x\r\n[A]\r\nk=1\r\n", Erase("A"), "x\r\n\r\n"},
    {"EraseAbsentWritesNothing", "[A]\nk=1\n", Erase("Z"), "[A]\nk=1\n"},
    {"EraseOnlySection", "[A]\r\nk=1\r\n", Erase("A"), ""},
    {"WriteAfterErase", "\r\n[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n",
     [](TIniFile32& ini) {
         // [A] is not on the first line, so an empty line takes its place. The write then finds no
         // [A] and appends a new one at the end, after an empty line.
         ini.EraseSection("A");
         ini.WriteString("A", "k", "2");
     },
     "\r\n\r\n[B]\r\nx=1\r\n\r\n[A]\r\nk=2\r\n"},
};

// The lambda uses each case's name as the test name, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IniWriteTest, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first header is UTF-8 text and the second holds a byte that is no valid UTF-8. The text
// header matches ä and Ä in either case. The odd byte matches only itself, while its ASCII letters
// still fold ("\xC4RGER" finds "\xC4rger").
TEST_F(IniFileTest, NonAsciiSectionNamesMatchWithoutRegardToCase) {
    WriteBytes(path, "[Ärger]\r\nk=1\r\n[\xC4rger]\r\nk=2\r\n");
    const TIniFile32 ini(path);
    EXPECT_EQ(ini.ReadString("ärger", "k", "-"), "1");
    EXPECT_EQ(ini.ReadString("ÄRGER", "k", "-"), "1");
    // Bytes that are no UTF-8 text match only themselves, not every other such byte.
    EXPECT_EQ(ini.ReadString("\xC4rger", "k", "-"), "2");
    EXPECT_EQ(ini.ReadString("\xE4rger", "k", "-"), "-");
    EXPECT_EQ(ini.ReadString("\xC4RGER", "k", "-"), "2");
}

// Each object holds the lines it read when it was created, and each save writes that whole set. So
// second's save replaces first's k=2 with its own k=1 and adds n=3.
TEST_F(IniFileTest, EachObjectSeesTheFileAsItWasWhenCreated) {
    WriteBytes(path, "[A]\r\nk=1\r\n");
    TIniFile32 first(path);
    TIniFile32 second(path);
    first.WriteString("A", "k", "2");
    EXPECT_EQ(second.ReadString("A", "k", ""), "1");
    second.WriteString("A", "n", "3"); // the last save wins
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\nn=3\r\n");
}

// --- Failures: the file error names the file, and the old content stays on disk.

void ExpectFileErrorNaming(const std::function<void()>& action, const std::string& path) {
    // Any exception other than EFileError passes through and fails the test. Returning without an
    // exception records a failure. The message must contain the path.
    try {
        action();
        ADD_FAILURE() << "no file error";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// The save neither creates the missing folder nor drops the change from memory.
TEST_F(IniFileTest, SaveIntoAMissingFolderFails) {
    const std::string missing = folder.File("no-such-folder/settings.ini");
    TIniFile32 ini(missing);
    ExpectFileErrorNaming([&] { ini.WriteString("A", "k", "v"); }, missing);
    EXPECT_FALSE(fs::exists(folder.File("no-such-folder")));
    // The change stays in memory.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "v");
}

TEST_F(IniFileTest, SomethingOtherThanAFileInItsPlaceFails) {
    // A folder cannot be read whoever we are; a pipe must fail at once instead of waiting for a writer.
    const std::string folderPath = folder.File("folder.ini"), pipePath = folder.File("pipe.ini");
    fs::create_directory(folderPath);
    // The ASSERT stops the test if no pipe could be made; otherwise the loop would check only the
    // folder.
    ASSERT_EQ(::mkfifo(pipePath.c_str(), 0600), 0);
    for (const std::string& odd : {folderPath, pipePath}) {
        SCOPED_TRACE(odd);
        // The error must come from the constructor alone, so the file is read when the object is
        // made.
        ExpectFileErrorNaming([&] { TIniFile32 ini(odd); }, odd);
    }
}

// Permission bits do not bind the superuser the way the file-size limit below does, so the test
// returns early whenever RanAsUnprivilegedUser() reports true.
TEST_F(IniFileTest, AFileWithoutReadPermissionFails) {
    if (RanAsUnprivilegedUser()) return;
    WriteBytes(path, "[A]\r\nk=1\r\n");
    fs::permissions(path, fs::perms::none);
    ExpectFileErrorNaming([&] { TIniFile32 ini(path); }, path);
}

// Both objects are made before the folder becomes read-only. The old file is itself read-only and
// the new one does not exist yet, so both saves fail, each naming its own path. Afterwards only
// the untouched original may remain.
TEST_F(IniFileTest, SaveIntoAReadOnlyFolderFailsForANewFileAndKeepsTheOldOne) {
    if (RanAsUnprivilegedUser()) return;
    WriteBytes(path, "[A]\r\nk=1\r\n");
    fs::permissions(path, fs::perms::owner_read);
    TIniFile32 old(path);
    TIniFile32 fresh(folder.File("new.ini"));
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    ExpectFileErrorNaming([&] { old.WriteString("A", "k", "2"); }, path);
    ExpectFileErrorNaming([&] { fresh.WriteString("A", "k", "2"); }, folder.File("new.ini"));
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
    EXPECT_EQ(FolderEntries(), Strings{"settings.ini"});
}

// A Config folder that takes no new file but holds writable files: the file is written where it is.
TEST_F(IniFileTest, SaveIntoAReadOnlyFolderWritesAWritableFileInPlace) {
    if (RanAsUnprivilegedUser()) return;
    // The 100-character line makes the old text longer than the new one, so any old bytes left
    // after the new end would show up in the comparison below.
    WriteBytes(path, "[A]\r\nk=1\r\nlong=" + std::string(100, 'x') + "\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile32 ini(path);
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    ini.EraseSection("A");
    ini.WriteString("B", "k", "2");
    fs::permissions(folder.Path(), fs::perms::owner_all);
    // Shorter than before: nothing of the old text is left at the end.
    EXPECT_EQ(ReadBytes(path), "\r\n[B]\r\nk=2\r\n");
    EXPECT_EQ(FolderEntries(), Strings{"settings.ini"});
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, SaveOfAReadOnlyFileFailsAndKeepsIt) {
    if (RanAsUnprivilegedUser()) return;
    WriteBytes(path, "[A]\r\nk=1\r\n");
    fs::permissions(path, fs::perms::owner_read);
    TIniFile32 ini(path);
    ExpectFileErrorNaming([&] { ini.WriteString("A", "k", "2"); }, path);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
}

// A save that runs out of room half-way (here: a file-size limit, which binds the superuser too).
TEST_F(IniFileTest, SaveThatCannotWriteEverythingKeepsTheOldFile) {
    WriteBytes(path, "[A]\r\nk=1\r\n");
    TIniFile32 ini(path);
    // The limit and the SIGXFSZ disposition are both saved, so they can be put back before the
    // assertions and later tests run without them.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 64 bytes holds the 10-byte old file but not the more than 500 bytes of the new content, so
    // the save breaks off part-way.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectFileErrorNaming([&] { ini.WriteString("A", "k", std::string(500, 'x')); }, path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
    EXPECT_EQ(FolderEntries(), Strings{"settings.ini"}) << "the half-written copy must go";
    // The failed save leaves the new value in memory.
    EXPECT_EQ(ini.ReadString("A", "k", ""), std::string(500, 'x'));
}

// After two saves, only settings.ini is in the folder and its mode bits, including group_read, are
// unchanged.
TEST_F(IniFileTest, SaveLeavesNoScratchFileAndKeepsPermissions) {
    WriteBytes(path, "[A]\r\nk=1\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile32 ini(path);
    ini.WriteString("A", "k", "2");
    ini.WriteString("B", "x", "3");
    EXPECT_EQ(FolderEntries(), Strings{"settings.ini"});
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Saving through the link changes the target's bytes and leaves the link in place.
TEST_F(IniFileTest, SaveThroughASymbolicLinkKeepsTheLink) {
    const std::string real = folder.File("real.ini");
    WriteBytes(real, "[A]\r\nk=1\r\n");
    fs::create_symlink(real, path);
    TIniFile32(path).WriteString("A", "k", "2");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadBytes(real), "[A]\r\nk=2\r\n");
}

} // namespace
