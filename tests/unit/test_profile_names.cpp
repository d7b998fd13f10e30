// Profile names against the profile file's own rules: a name that is taken is given back by the file as
// itself, and a name the file would lose is refused with the reason.
#include "IniFiles32.h"
#include "OptionChoice.h"
#include "ProfileNames.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string Before = "\r\n[Keep]\r\nKeep=1|1|1|1|1|1\r\n\r\n[abc]\r\nabc=2|2|2|2|2|2\r\n";
const std::string Value = "0|1|2|3|4|5";

// Stores the profile `name` into a file holding `Before`, as the dialog stores it, and reads it back the
// way the lists and the batch do: listed under its own name, its value found by that name, the other
// profiles as they were.
bool GivenBack(const std::string& name) {
    TempFolder folder;
    const std::string path = folder.File("UserProfileInfo.ini");
    WriteBytes(path, Before);
    TIniFile32(path).WriteString(name, name, Value);
    const TIniFile32 again(path);
    std::vector<std::string> listed;
    again.ReadSections(&listed);
    const auto untouched = [&](const std::string& other, const std::string& value) {
        return name == other || again.ReadString(other, other, "") == value;
    };
    return std::count(listed.begin(), listed.end(), name) == 1 && again.ReadString(name, name, "") == Value &&
           untouched("Keep", "1|1|1|1|1|1") && untouched("abc", "2|2|2|2|2|2");
}

// Why the name is refused in a profile file holding `Before`.
std::string Refusal(const std::string& name) {
    TempFolder folder;
    const std::string path = folder.File("UserProfileInfo.ini");
    WriteBytes(path, Before);
    return ProfileNameRefusal(name, TIniFile32(path));
}

} // namespace

TEST(ProfileNames, EveryNameTakenIsGivenBackByTheFile) {
    std::vector<std::string> names = {"UserProfileInfo7",
                                      "[HD] 720p",
                                      "a]b",
                                      "[",
                                      "]",
                                      "[x]",
                                      ";note",
                                      ";Key",
                                      "#1",
                                      "Vid\xc3\xa9o",
                                      "\xe6\x97\xa5\xe6\x9c\xac_\xe8\xaa\x9e",
                                      "abc",
                                      "Keep",
                                      "normal",
                                      "Normal quality",
                                      "x\xc2\xa0y"};
    // Every byte inside a name and at both its ends.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string c(1, char(byte));
        names.insert(names.end(), {"x" + c + "y", c + "x" + c});
    }
    int taken = 0;
    for (const std::string& name : names) {
        if (!Refusal(name).empty()) continue;
        ++taken;
        EXPECT_TRUE(GivenBack(name)) << "taken but lost: '" << name << "'";
    }
    EXPECT_GT(taken, 400);
}

TEST(ProfileNames, NamesTheFileWouldLoseAreRefusedWithTheReason) {
    const struct {
        std::string name;
        std::string reason;
        bool lostByFile; // false: the file would keep it, but it could not be chosen again as written
    } cases[] = {
        {"", "A profile needs a name.", true},
        {"a=b", "A profile name cannot hold \"=\"", true},
        {"=", "A profile name cannot hold \"=\"", true},
        {" sp", "A profile name cannot begin or end with a blank", true},
        {"sp ", "A profile name cannot begin or end with a blank", true},
        {"\tsp", "A profile name cannot hold a line break or another control character.", true},
        {"two\nlines", "A profile name cannot hold a line break or another control character.", true},
        {"a\rb", "A profile name cannot hold a line break or another control character.", true},
        {std::string("a\0b", 3), "A profile name cannot hold a line break or another control character.",
         true},
        {"a\x01z", "A profile name cannot hold a line break or another control character.", false},
        {"a\x7fz", "A profile name cannot hold a line break or another control character.", false},
        {"a\xc2\x85z", "A profile name cannot hold a line break or another control character.", false},
        {"a\xe2\x80\xa8z", "A profile name cannot hold a line break or another control character.", false},
        {"\xc2\xa0sp", "A profile name cannot begin or end with a blank", false},
        {"sp\xe3\x80\x80", "A profile name cannot begin or end with a blank", false},
        {"ABC",
         "\"ABC\" differs from the profile \"abc\" only in letter case, which the settings file does not "
         "tell "
         "apart: choose \"abc\" to replace that profile, or another name.",
         true},
        {"kEEP", "\"kEEP\" differs from the profile \"Keep\" only in letter case", true},
        {"Normal Quality", "\"Normal Quality\" is the name of a quality: choose another name.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.name + "'");
        EXPECT_EQ(Refusal(c.name).substr(0, c.reason.size()), c.reason);
        // The rule is the file's own: what it refuses for the file's sake, the file would indeed lose.
        if (c.lostByFile) {
            EXPECT_FALSE(GivenBack(c.name));
        }
    }
}

// Names stored before they were refused, or written by hand: the file that is converted with such a profile
// fails with the name as the reason, not with "it holds no choices".
TEST(ProfileNames, AStoredProfileTheFileCannotFindByItsNameSaysWhy) {
    const struct {
        std::string file, name, refusal;
    } cases[] = {
        {"\r\n[a=b]\r\na=b=0|1|2|3|4|5\r\n", "a=b",
         "the profile 'a=b' cannot be used: its name holds \"=\", which the settings file cannot find again"},
        {"\r\n[ sp]\r\n sp=0|1|2|3|4|5\r\n", "sp",
         "the profile 'sp' cannot be used: its name stands in the settings file with blanks that the file "
         "cannot find again"},
        {"\r\n[abc]\r\nabc=0|1|2|3|4|5\r\n\r\n[ABC]\r\nABC=0|1|2|3|4|5\r\n", "ABC",
         "the profile 'ABC' cannot be used: the settings file takes it for the profile 'abc', which differs "
         "only in letter case"},
        {"\r\n[P]\r\nP=\r\n", "P", "the profile 'P' cannot be used: it holds no choices"},
        {"\r\n[P]\r\nP=0|1|2|3|4|5\r\n", "P", ""},
        {"\r\n[[HD] a;b]\r\n[HD] a;b=0|1|2|3|4|5\r\n", "[HD] a;b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteBytes(folder.File("p.ini"), c.file);
        EXPECT_EQ(SavedProfileRefusal(folder.File("p.ini"), c.name), c.refusal);
    }
}
