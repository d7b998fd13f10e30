// User profiles and the open-file folder in the Config folder, checked byte for byte.
#include "SettingsTestSupport.h"

#include "IniFiles32.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Presses Return in the dialog's own line edit, so the name is accepted through the keyboard path
// rather than by calling accept(); it also serves directly as an answer callback for
// ModalAnswerer.
void AcceptWithEnter(QInputDialog* box) {
    QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Return);
}

} // namespace

// With no counter file, the first Add proposes UserProfileInfo1 and then writes count=1; both
// files are compared byte for byte, including the CRLF endings and the blank line before each
// section.
TEST_F(SettingsTest, FirstAddWithEnterStoresTheProposedNameAndStartsTheCounter) {
    StartUp();
    std::string proposed;
    // The callback runs while the name box is open inside btnAddClick: it records the title,
    // prompt and proposed name before accepting.
    ModalAnswerer<QInputDialog> answer([&](QInputDialog* box) {
        EXPECT_EQ(box->windowTitle(), "Vantorel");
        EXPECT_EQ(box->labelText(), "Plese input a name");
        proposed = box->textValue().toStdString();
        AcceptWithEnter(box);
    });
    Options->btnAddClick();
    EXPECT_EQ(proposed, "UserProfileInfo1");
    // A stored profile is six numbers joined by "|"; with the start-up choices they read
    // 1|4|2|5|1|2.
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"),
              "\r\n[UserProfileInfo1]\r\nUserProfileInfo1=1|4|2|5|1|2\r\n");
    EXPECT_EQ(ReadConfig("UserProfileCount.ini"), "\r\n[count]\r\ncount=1\r\n");
    EXPECT_EQ(Items(Options->cbbCustomProfile), (std::vector<std::string>{"UserProfileInfo1"}));
    EXPECT_EQ(Options->cbbCustomProfile->currentIndex(), 0);
}

// A counter of 4 makes the proposal UserProfileInfo5, and cancelling still stores under that name;
// the text typed before Cancel is dropped.
TEST_F(SettingsTest, CancelInTheNameBoxStillStoresTheProfileUnderTheProposedName) {
    WriteConfig("UserProfileCount.ini", "\r\n[count]\r\ncount=4\r\n");
    WriteConfig("UserProfileInfo.ini", "\r\n[Keep]\r\nKeep=0|0|0|0|0|0\r\n");
    StartUp();
    // Picking item 0 of the sample-rate list turns the last stored field from 2 into 0, which
    // shows in the expected value below.
    UserPicks(Options->cbbAudioSample, 0);
    ModalAnswerer<QInputDialog> answer([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("Typed but cancelled"));
        box->reject();
    });
    Options->btnAddClick();
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"),
              "\r\n[Keep]\r\nKeep=0|0|0|0|0|0\r\n\r\n[UserProfileInfo5]\r\nUserProfileInfo5=1|4|2|5|1|0\r\n");
    EXPECT_EQ(ReadConfig("UserProfileCount.ini"), "\r\n[count]\r\ncount=5\r\n");
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "UserProfileInfo5");
}

// A counter file edited by hand or by another program must not make an Add overwrite a profile.
TEST_F(SettingsTest, OddCounterNeverMakesAnAddReplaceAProfile) {
    StartUp();
    // The counters cover the largest int, a negative, a non-number, one too large for an int and a
    // 1 that points straight at an existing section; each must still lead to fresh names.
    for (const char* counter : {"2147483647", "-5", "abc", "99999999999", "1"}) {
        SCOPED_TRACE(counter);
        WriteConfig("UserProfileCount.ini", std::string("\r\n[count]\r\ncount=") + counter + "\r\n");
        WriteConfig("UserProfileInfo.ini", "\r\n[UserProfileInfo1]\r\nUserProfileInfo1=0|0|0|0|0|0\r\n"
                                           "\r\n[UserProfileInfo2]\r\nUserProfileInfo2=0|1|0|1|0|1\r\n");
        std::vector<std::string> proposed;
        ModalAnswerer<QInputDialog> answer([&](QInputDialog* box) {
            proposed.push_back(box->textValue().toStdString());
            box->reject();
        });
        // Two Adds in a row: the second must see what the first stored, so the two proposals
        // differ and neither lands on UserProfileInfo1 or UserProfileInfo2.
        Options->btnAddClick();
        Options->btnAddClick();
        ASSERT_EQ(proposed.size(), 2u);
        EXPECT_NE(proposed[0], proposed[1]);
        const std::string file = ReadConfig("UserProfileInfo.ini");
        // Both original values must still be present, which shows that neither cancelled Add
        // overwrote them.
        EXPECT_NE(file.find("\r\nUserProfileInfo1=0|0|0|0|0|0\r\n"), std::string::npos) << file;
        EXPECT_NE(file.find("\r\nUserProfileInfo2=0|1|0|1|0|1\r\n"), std::string::npos) << file;
        for (const std::string& name : proposed) {
            EXPECT_NE(name, "UserProfileInfo1");
            EXPECT_NE(name, "UserProfileInfo2");
            EXPECT_NE(file.find("[" + name + "]"), std::string::npos) << file;
        }
    }
}

// Two Adds take numbers 1 and 2; deleting both leaves an empty list and a file of just "\r\n\r\n",
// but the counter stays at 2, so the next proposal is UserProfileInfo3.
TEST_F(SettingsTest, NumbersAreNeverReusedAfterDeletingEveryProfile) {
    StartUp();
    for (int i = 0; i < 2; ++i) {
        ModalAnswerer<QInputDialog> answer(AcceptWithEnter);
        Options->btnAddClick();
    }
    // Each Delete removes the selected profile; after the second, no profile is selected.
    Options->btnDelClick();
    Options->btnDelClick();
    EXPECT_EQ(Options->cbbCustomProfile->count(), 0);
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "");
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), "\r\n\r\n");

    // Delete with no profile listed leaves the file alone, even when it changed meanwhile.
    WriteConfig("UserProfileInfo.ini", "[Outside]\r\nOutside=1|1|1|1|1|1\r\n");
    // With nothing listed there is nothing to delete, so the file written meanwhile is left
    // exactly as it is.
    Options->btnDelClick();
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), "[Outside]\r\nOutside=1|1|1|1|1|1\r\n");

    std::string proposed;
    ModalAnswerer<QInputDialog> answer([&](QInputDialog* box) {
        proposed = box->textValue().toStdString();
        // Accepts directly rather than by Enter; the proposed name is stored either way.
        box->accept();
    });
    Options->btnAddClick();
    EXPECT_EQ(proposed, "UserProfileInfo3");
    EXPECT_EQ(ReadConfig("UserProfileCount.ini"), "\r\n[count]\r\ncount=3\r\n");
}

// Adding under the existing name A rewrites A's value where it stands and keeps B after it; the
// list gets no duplicate entry.
TEST_F(SettingsTest, AddWithAnExistingNameReplacesThatProfileInPlace) {
    const std::string before = "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=2|2|2|2|1|1\r\n";
    WriteConfig("UserProfileInfo.ini", before);
    StartUp();
    ModalAnswerer<QInputDialog> answer([](QInputDialog* box) {
        box->setTextValue(QStringLiteral("A"));
        box->accept();
    });
    Options->btnAddClick();
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), "\r\n[A]\r\nA=1|4|2|5|1|2\r\n\r\n[B]\r\nB=2|2|2|2|1|1\r\n");
    EXPECT_EQ(Items(Options->cbbCustomProfile), (std::vector<std::string>{"A", "B"}));
    // The last profile is selected, whatever was added; selecting it applied nothing.
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "B");
    // The selection moves to B, yet the choices still equal the start-up ones, so B's stored
    // 2|2|2|2|1|1 was not applied.
    EXPECT_EQ(ProfileChoices(), StartUpChoices);
}

// Picking A sets every list to item 0; moving the video bitrate to item 4 ("1500") makes the saved
// value 0|0|4|0|0|0.
TEST_F(SettingsTest, SaveWithANewlyTypedNameAppendsAProfile) {
    WriteConfig("UserProfileInfo.ini", "\r\n[A]\r\nA=0|0|0|0|0|0\r\n");
    StartUp();
    Options->FormShow();
    UserPicks(Options->cbbCustomProfile, 0);
    EXPECT_EQ(ProfileChoices(),
              (std::vector<std::string>{"160x112", "14.985", "256", "16", "1 channel, Mono", "22050"}));
    UserPicks(Options->cbbVideoBitrate, 4);

    // Selecting all first makes the typed "Fast" replace the shown name instead of adding to it.
    Options->cbbCustomProfile->lineEdit()->selectAll();
    QTest::keyClicks(Options->cbbCustomProfile->lineEdit(), "Fast");
    // Typing selects no profile and applies nothing.
    EXPECT_EQ(Options->cbbCustomProfile->currentIndex(), -1);
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "Fast");
    EXPECT_EQ(Options->cbbVideoBitrate->currentText(), "1500");

    Options->btnSaveClick();
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"),
              "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[Fast]\r\nFast=0|0|4|0|0|0\r\n");
    // Save never touches the counter, so the counter file is still missing.
    EXPECT_EQ(ReadConfig("UserProfileCount.ini"), "<missing>");
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "Fast");
}

// Typing an existing name and leaving the box must neither select A nor load its zeros; Save then
// overwrites A with the start-up choices 1|4|2|5|1|2 and leaves B alone.
TEST_F(SettingsTest, TypingTheNameOfAStoredProfileAndSavingOverwritesItWithTheCurrentChoices) {
    WriteConfig("UserProfileInfo.ini", "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=0|0|0|0|0|0\r\n");
    StartUp();
    Options->FormShow();
    QLineEdit* edit = Options->cbbCustomProfile->lineEdit();
    QTest::keyClicks(edit, "A");
    // Leaving the box must not turn the typed name into a pick that would apply the stored choices.
    emit edit->editingFinished();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Options->cbbCustomProfile->currentIndex(), -1);
    EXPECT_EQ(ProfileChoices(), StartUpChoices);
    Options->btnSaveClick();
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), "\r\n[A]\r\nA=1|4|2|5|1|2\r\n\r\n[B]\r\nB=0|0|0|0|0|0\r\n");
    // After saving, the last profile, B, is the one selected.
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "B");
}

// A name the profile file could not give back (its rules are the INI store's, and stay) is refused before
// anything is stored, with the reason; the typed name stays in the box to be mended.
TEST_F(SettingsTest, SaveRefusesANameTheFileCouldNotGiveBackAndSaysWhy) {
    const std::string before = "\r\n[abc]\r\nabc=0|0|0|0|0|0\r\n";
    WriteConfig("UserProfileInfo.ini", before);
    StartUp();
    Options->FormShow();
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"a=b", "cannot hold \"=\""},
        {" sp", "cannot begin or end with a blank"},
        {"sp ", "cannot begin or end with a blank"},
        {"ABC", "differs from the profile \"abc\" only in letter case"},
        {"", "needs a name"},
        {"two\nlines", "cannot hold a line break"},
        {"Normal Quality", "is the name of a quality"},
    };
    // For each refused name, the file stays byte-identical, exactly one warning box gives the
    // reason, and the box still holds the name exactly as typed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options->cbbCustomProfile->setEditText(QString::fromUtf8(c.name));
        // Answers each message box with Ok and records what it showed.
        ModalAnswerer<QMessageBox> answer({QMessageBox::Ok});
        Options->btnSaveClick();
        EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), before);
        ASSERT_EQ(answer.Seen.size(), 1u);
        EXPECT_EQ(answer.Seen[0].Title, "Vantorel");
        EXPECT_EQ(answer.Seen[0].Icon, QMessageBox::Warning);
        EXPECT_NE(answer.Seen[0].Text.find(c.why), std::string::npos) << answer.Seen[0].Text;
        EXPECT_EQ(Options->cbbCustomProfile->currentText().toStdString(), c.name);
    }
    // Brackets and a leading ";" are names the file gives back: they are stored.
    Options->cbbCustomProfile->setEditText(QStringLiteral(";[HD] 720p]"));
    // Once a valid name is typed, it is stored and appended to the list after abc.
    Options->btnSaveClick();
    EXPECT_EQ(Items(Options->cbbCustomProfile), (std::vector<std::string>{"abc", ";[HD] 720p]"}));
    // Reading the value back under the same odd name shows that the section can be found again.
    EXPECT_EQ(CommonLib->ReadConfigValue("UserProfileInfo.ini", ";[HD] 720p]"), "1|4|2|5|1|2");
}

// The name is asked for, refused with a reason, and asked for again with the refused text, until
// "A b" passes; in all, three input boxes and two message boxes are shown.
TEST_F(SettingsTest, AddSaysWhyANameIsRefusedAndAsksAgainWithWhatWasTyped) {
    WriteConfig("UserProfileInfo.ini", "\r\n[abc]\r\nabc=0|0|0|0|0|0\r\n");
    StartUp();
    std::vector<std::string> shown;
    ModalAnswerer<QDialog> answer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            shown.push_back("box: " + box->text().toStdString());
            return;
        }
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        shown.push_back("input: " + input->textValue().toStdString());
        // The answer is chosen by how many dialogs were seen before it: after 1 it types " ABC" (a
        // blank at the start), after 3 it types "Abc" (differs from abc only in case), and after
        // any other count it types "A b".
        input->setTextValue(QString::fromStdString(shown.size() == 1   ? " ABC"
                                                   : shown.size() == 3 ? "Abc"
                                                                       : "A b"));
        input->accept();
    });
    Options->btnAddClick();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "input: UserProfileInfo1");
    EXPECT_NE(shown[1].find("cannot begin or end with a blank"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[2], "input:  ABC");
    EXPECT_NE(shown[3].find("only in letter case"), std::string::npos) << shown[3];
    EXPECT_EQ(shown[4], "input: Abc");
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"),
              "\r\n[abc]\r\nabc=0|0|0|0|0|0\r\n\r\n[A b]\r\nA b=1|4|2|5|1|2\r\n");
    // One Add, one number, however often the name was asked for.
    EXPECT_EQ(ReadConfig("UserProfileCount.ini"), "\r\n[count]\r\ncount=1\r\n");
    EXPECT_EQ(Options->cbbCustomProfile->currentText(), "A b");
}

// Five holds only five fields and is ignored, so the choices stay at start-up.
TEST_F(SettingsTest, MalformedStoredValues) {
    WriteConfig("UserProfileInfo.ini", "\r\n[Five]\r\nFive=0|0|0|0|0\r\n"
                                       "\r\n[Bad]\r\nBad=0|0|x|0|0|0\r\n"
                                       "\r\n[Cleared]\r\nCleared=-1|0|9|0|0|0\r\n");
    StartUp();
    Options->FormShow();
    UserPicks(Options->cbbCustomProfile, 0);
    EXPECT_EQ(ProfileChoices(), StartUpChoices);

    // Setting the index and then calling the handler directly lets the test catch the conversion
    // error that the handler throws.
    Options->cbbCustomProfile->setCurrentIndex(1);
    try {
        Options->cbbCustomProfileChange();
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
    }
    // The first two lists hold their item 0 ("160x112", "14.985") while the third does not show
    // its item 0, "256": the fields read before the bad "x" stay applied.
    EXPECT_EQ(ProfileChoices(),
              (std::vector<std::string>{"160x112", "14.985", "768", "128", "2 channels, Stereo", "44100"}));

    // Cleared names index -1 for the video size and 9 for the bitrate; both lists end with no
    // selection, and their arguments fall back to fixed text.
    UserPicks(Options->cbbCustomProfile, 2);
    EXPECT_EQ(Options->cbbVideoSize->currentIndex(), -1);
    EXPECT_EQ(Options->cbbVideoBitrate->currentIndex(), -1);
    EXPECT_EQ(CommonLib->VideoSizeArgument(Options->cbbVideoSize, -1), " -s 320x240");
    EXPECT_EQ(CommonLib->VideoBitrateArgument(Options->cbbVideoBitrate, -1), " -b 512");

    // Saving a list without a selection stores -1 for it.
    Options->btnSaveClick();
    // Both lists without a selection are stored as -1, including the one that was stored as 9.
    EXPECT_EQ(CommonLib->ReadConfigValue("UserProfileInfo.ini", "Cleared"), "-1|0|-1|0|0|0");
}

// A list without a selection (a profile naming an item beyond it) gives its operation's own fixed text,
// not the list's default item.
TEST_F(SettingsTest, EveryOptionWithoutASelectionGivesItsFixedFallbackText) {
    // Each case pairs a list with the member function that builds its command-line argument and
    // with the text that function gives when no item is chosen.
    StartUp();
    using Operation = std::string (TCommonLib::*)(const QComboBox*, int) const;
    const struct {
        QComboBox* combo;
        Operation operation;
        const char* fallback;
    } cases[] = {
        {Options->cbbVideoSize, &TCommonLib::VideoSizeArgument, " -s 320x240"},
        {Options->cbbVideoBitrate, &TCommonLib::VideoBitrateArgument, " -b 512"},
        {Options->cbbFramerate, &TCommonLib::FrameRateArgument, " -r 25"},
        {Options->cbbAspectratio, &TCommonLib::AspectArgument, " -aspect 4:3"},
        {Options->cbbAudioBitrate, &TCommonLib::AudioBitrateArgument, " -ab 64"},
        {Options->cbbAudioSample, &TCommonLib::SampleRateArgument, " -ar 44100"},
        {Options->cbbAudioVolumeGain, &TCommonLib::VolumeArgument, " "},
        {Options->cbbAudioChannels, &TCommonLib::AudioChannelsArgument, " -ac 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo->objectName().toStdString());
        ASSERT_GT(c.combo->count(), 0);
        // Both -1 and count(), one past the last item, must give the fixed text.
        c.combo->setCurrentIndex(-1);
        EXPECT_EQ((CommonLib->*c.operation)(c.combo, c.combo->currentIndex()), c.fallback);
        EXPECT_EQ((CommonLib->*c.operation)(c.combo, c.combo->count()), c.fallback);
        // With an item chosen the item's text stands behind the prefix instead.
        bool itemsShow = false;
        for (int i = 0; i < c.combo->count(); ++i)
            itemsShow = itemsShow || (CommonLib->*c.operation)(c.combo, i) != c.fallback;
        EXPECT_TRUE(itemsShow);
    }
}

TEST_F(SettingsTest, AMissingConfigFolderStoresNothingAndAsksNothing) {
    StartUp();
    // Removing the whole Config folder makes every write fail.
    ASSERT_TRUE(QDir(QString::fromStdString(Folder + "Config")).removeRecursively());
    ModalAnswerer<QInputDialog> answer([](QInputDialog* box) { box->reject(); });
    // Add and Save both throw EFileError before a name box is shown, and neither recreates the
    // folder.
    EXPECT_THROW(Options->btnAddClick(), EFileError);
    Options->cbbCustomProfile->setEditText(QStringLiteral("Mine"));
    EXPECT_THROW(Options->btnSaveClick(), EFileError);
    EXPECT_FALSE(answer.Seen);
    EXPECT_FALSE(QDir(QString::fromStdString(Folder + "Config")).exists());
    // Reading goes on with the defaults.
    EXPECT_TRUE(CommonLib->ReadConfigSections("UserProfileInfo.ini").empty());
}

// The byte 0xE9 on its own is not valid UTF-8, yet picking the profile applies its zeros, and
// Delete removes exactly that section, leaving B.
TEST_F(SettingsTest, ProfileNamesThatAreNotUtf8StillMatchTheirSection) {
    const std::string before = "\r\n[Vid\xe9o]\r\nVid\xe9o=0|0|0|0|0|0\r\n\r\n[B]\r\nB=1|1|1|1|1|1\r\n";
    WriteConfig("UserProfileInfo.ini", before);
    StartUp();
    Options->FormShow();
    UserPicks(Options->cbbCustomProfile, 0);
    EXPECT_EQ(ProfileChoices(),
              (std::vector<std::string>{"160x112", "14.985", "256", "16", "1 channel, Mono", "22050"}));
    Options->btnDelClick();
    EXPECT_EQ(ReadConfig("UserProfileInfo.ini"), "\r\n\r\n[B]\r\nB=1|1|1|1|1|1\r\n");
}

TEST_F(SettingsTest, TheOpenFileFolderIsRememberedOnlyWhenAFileWasPicked) {
    // With nothing stored, the folder is the home folder with a trailing slash.
    EXPECT_EQ(CustomProc->ReadInitialFolder(), QDir::homePath().toStdString() + "/");
    // An empty name means no file was picked, so the settings file is never created.
    CustomProc->SaveInitialFolder("");
    EXPECT_EQ(ReadConfig("UserSettings.ini"), "<missing>");
    // Only the folder of the picked file is kept, with its trailing slash.
    CustomProc->SaveInitialFolder("/media/clips/a b.avi");
    EXPECT_EQ(ReadConfig("UserSettings.ini"), "\r\n[USRInfo]\r\nInitDir=/media/clips/\r\n");
    EXPECT_EQ(CustomProc->ReadInitialFolder(), "/media/clips/");
    // A folder name with a line break cannot be stored on one line; the last good one stays.
    CustomProc->SaveInitialFolder("/media/odd\nname/a.avi");
    EXPECT_EQ(CustomProc->ReadInitialFolder(), "/media/clips/");
}

// Every list of both windows: its items and which one is chosen.
std::vector<std::string> AllLists(const TFrmMainForm& main) {
    std::vector<std::string> lists;
    for (const QComboBox* combo : main.findChildren<QComboBox*>() + frmOption->findChildren<QComboBox*>()) {
        std::string text =
            combo->objectName().toStdString() + " @" + std::to_string(combo->currentIndex()) + ":";
        for (int i = 0; i < combo->count(); ++i)
            text += " " + combo->itemText(i).toStdString();
        lists.push_back(text);
    }
    return lists;
}

// A normal start is recorded first, with five entries in cbbProfile; each unreadable profile file
// must then give the same lists.
TEST_F(SettingsTest, AProfileFileThatCannotBeReadIsReportedAndTheWindowsStillStartFilled) {
    Main->FormShow();
    const std::vector<std::string> startUp = AllLists(*Main);
    ASSERT_EQ(Main->cbbProfile->count(), 5);

    const std::string file = ConfigPath("UserProfileInfo.ini"), other = ConfigPath("other.ini");
    // The profile file's path is made into a folder, a named pipe, or one half of a two-link
    // symlink loop.
    const std::vector<std::pair<const char*, std::function<void()>>> oddFiles = {
        {"a folder", [&] { QDir().mkpath(QString::fromStdString(file)); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a symbolic link loop",
         [&] {
             ASSERT_EQ(::symlink(other.c_str(), file.c_str()), 0);
             ASSERT_EQ(::symlink(file.c_str(), other.c_str()), 0);
         }},
    };
    for (const auto& [what, make] : oddFiles) {
        SCOPED_TRACE(what);
        // Removes whatever the last case left behind, since mkfifo and symlink fail when the path
        // already exists.
        std::filesystem::remove_all(file);
        std::filesystem::remove(other);
        make();
        // Fresh windows for each case, so each start reads the odd file anew.
        Options.reset();
        Main = std::make_unique<TFrmMainForm>();
        Options = std::make_unique<TfrmOption>();
        ModalAnswerer<QMessageBox> answer;
        Main->FormShow();
        // Exactly one critical box must appear, naming the file's path.
        ASSERT_EQ(answer.Seen.size(), 1u);
        EXPECT_EQ(answer.Seen[0].Icon, QMessageBox::Critical);
        EXPECT_NE(answer.Seen[0].Text.find(file), std::string::npos) << answer.Seen[0].Text;
        EXPECT_EQ(AllLists(*Main), startUp);
    }
    // Removes the last odd file so it does not stay in the Config folder.
    std::filesystem::remove_all(file);
    std::filesystem::remove(other);
}
