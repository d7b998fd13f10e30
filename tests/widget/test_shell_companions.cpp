// Res.dll and Form.dll as the application uses them: loaded by file name from the application folder,
// read, and released again.
#include "AppObjects.h"
#include "CompanionApi.h"
#include "CompanionLibrary.h"
#include "FlashForm.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "modal_answerer.h"
#include "shell_app_folder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The folder the built libraries are in, taken from a build definition; the trailing "/" lets file
// names be appended directly.
const std::string AppDir = VANTOREL_APP_DIR "/";

// Reads this process's memory map, which lists the path of every file that is mapped. Searching
// for "/" plus the name means that, for example, a file named OtherRes.dll does not count as
// Res.dll.
bool IsMapped(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/" + fileName) != std::string::npos;
}

} // namespace

// ResLoadString copies at most bufferSize - 1 characters plus a terminator and returns how many
// characters it copied; with a buffer of 6, "Vantorel" comes back as "Vanto" and 5, and with a
// buffer of 1, as an empty string and 0.
TEST(ResLibrary, GivesTheProductTextsByNumberAndCutsLongOnesBetweenCharacters) {
    QLibrary res(QString::fromStdString(AppDir + "Res.dll"));
    ASSERT_TRUE(res.load()) << res.errorString().toStdString();
    const auto load = reinterpret_cast<ResLoadStringFunc>(res.resolve("ResLoadString"));
    ASSERT_NE(load, nullptr);

    struct Case {
        unsigned id;
        int bufferSize;
        std::string expected;
    } cases[] = {
        {RES_COMPANY, 254, "Osmerin Soft"},
        {RES_PRODUCT_NAME, 254, "Vantorel"},
        {RES_TITLE_SUFFIX, 254, "Video Converter"},
        {RES_HOME_PAGE, 254, "https://vantorel.example/"},
        {RES_EMAIL, 254, "support@vantorel.example"},
        {6, 254, ""},  // no string 6
        {99, 254, ""}, // nor any past the table
        {RES_PRODUCT_NAME, 6, "Vanto"},
        {RES_PRODUCT_NAME, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[254];
        // Filling the buffer with 'x' first means any character the call did not write shows up in
        // the result.
        std::memset(buffer, 'x', sizeof buffer);
        const int copied = load(c.id, buffer, c.bufferSize);
        EXPECT_EQ(std::string(buffer), c.expected) << "string " << c.id << ", buffer " << c.bufferSize;
        EXPECT_EQ(copied, static_cast<int>(c.expected.size()));
    }
    char text[254];
    EXPECT_GT(load(RES_EXTRA_INFO_1, text, 254), 0);
    EXPECT_GT(load(RES_EXTRA_INFO_2, text, 254), 0);
    // A null buffer copies nothing and reports 0.
    EXPECT_EQ(load(RES_COMPANY, nullptr, 10), 0);
    res.unload();
}

TEST(ResLibrary, HoldsTheSplashAsAJpegNamedImgFlash) {
    QLibrary res(QString::fromStdString(AppDir + "Res.dll"));
    ASSERT_TRUE(res.load());
    const auto find = reinterpret_cast<ResFindResourceFunc>(res.resolve("ResFindResource"));
    ASSERT_NE(find, nullptr);
    size_t size = 0;
    // ResFindResource returns the data and its size by name and type.
    const unsigned char* data = find("ImgFlash", "jpeg", &size);
    ASSERT_NE(data, nullptr);
    QPixmap picture;
    EXPECT_TRUE(picture.loadFromData(data, static_cast<uint>(size), "JPEG"));
    EXPECT_FALSE(picture.isNull());
    // Lookups must also match in a different letter case; a missing type gives null and a size of
    // 0.
    EXPECT_NE(find("imgflash", "JPEG", &size), nullptr) << "names compare without regard to case";
    EXPECT_EQ(find("ImgFlash", "png", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(find("Logo", "jpeg", &size), nullptr);
    // Its twin for dense screens is drawn at twice the size.
    const unsigned char* dense = find("ImgFlash@2x", "jpeg", &size);
    ASSERT_NE(dense, nullptr);
    QPixmap densePicture;
    EXPECT_TRUE(densePicture.loadFromData(dense, static_cast<uint>(size), "JPEG"));
    EXPECT_EQ(densePicture.size(), picture.size() * 2);
    res.unload();
}

TEST(SoftInfo, IsReadFromResDllAndNamesTheTitleLine) {
    ShellAppFolder folder;
    TFrmMainForm form;
    // Clearing the global first means every value checked comes from this load.
    SoftInfo = RecSoftInfo{};
    LoadSoftInfo();
    EXPECT_EQ(SoftInfo.ProductName, "Vantorel");
    EXPECT_EQ(SoftInfo.HomePage, "https://vantorel.example/");
    EXPECT_EQ(SoftInfo.Email, "support@vantorel.example");
    EXPECT_EQ(SoftInfo.AppDir, CommonLib->ExeFolder);
    // The title line joins the product name and the title suffix with a space.
    EXPECT_EQ(form.lblTitle->text().toStdString(), "Vantorel Video Converter");
    EXPECT_FALSE(IsMapped("Res.dll")) << "Res.dll is released after reading";
}

// Res.dll cannot be loaded from the empty folder: the texts stay empty, but AppDir is still that
// folder.
TEST(SoftInfo, IsEmptyButHarmlessWhenResDllCannotBeLoaded) {
    QTemporaryDir empty;
    ShellAppFolder folder(empty.path().toStdString() + "/");
    SoftInfo = RecSoftInfo{};
    LoadSoftInfo();
    EXPECT_EQ(SoftInfo.ProductName, "");
    EXPECT_EQ(SoftInfo.Email, "");
    EXPECT_EQ(SoftInfo.AppDir, empty.path().toStdString() + "/");
}

TEST(AboutBox, ShowsTheProductInformationAndReleasesFormDllEachTime) {
    ShellAppFolder folder;
    TFrmMainForm form;
    SoftInfo = RecSoftInfo{"Osmerin Soft",
                           "Vantorel",
                           "Version 1.0.0",
                           "Video Converter",
                           "https://vantorel.example/",
                           "support@vantorel.example",
                           "More words.",
                           AppDir};
    std::vector<std::string> texts;
    // Collects the text of every label in each dialog shown; texts is cleared before each press,
    // so the checks below see the second About box.
    ModalAnswerer<> watcher([&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
    });
    for (int press = 0; press < 2; ++press) {
        texts.clear();
        form.ActSysAboutExecute();
        // After each About press, Form.dll must no longer be mapped.
        EXPECT_FALSE(IsMapped("Form.dll")) << "Form.dll stays loaded after About press " << press;
    }
    ASSERT_EQ(watcher.Seen.size(), 2u);
    EXPECT_EQ(watcher.Seen[0].ObjectName, "frmAbout");
    EXPECT_EQ(watcher.Seen[0].Title, "About Vantorel");
    auto shows = [&](const std::string& part) {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    };
    // The e-mail address is shown as a mailto: link.
    for (const char* part : {"Vantorel Video Converter", "Version 1.0.0", "More words.",
                             "https://vantorel.example/", "mailto:support@vantorel.example", "Osmerin Soft",
                             "GNU General Public License, version 3 or later"})
        EXPECT_TRUE(shows(part)) << part;
}

// Without Form.dll, About opens no dialog at all.
TEST(AboutBox, DoesNothingWithoutFormDll) {
    QTemporaryDir empty;
    ShellAppFolder folder(empty.path().toStdString() + "/");
    TFrmMainForm form;
    ModalAnswerer<> watcher;
    form.ActSysAboutExecute();
    QApplication::processEvents();
    EXPECT_TRUE(watcher.Seen.empty());
}

TEST(CompanionCheck, ReportsEveryMissingLibraryFormDllFirstAndAsksToEnd) {
    struct Case {
        std::vector<const char*> present;
        std::vector<std::string> boxes;
    } cases[] = {
        {{"Form.dll", "Res.dll"}, {}},
        {{"Form.dll"}, {"'Res.dll' is not found. Please reinstall this program."}},
        {{"Res.dll"}, {"'Form.dll' is not found. Please reinstall this program."}},
        {{},
         {"'Form.dll' is not found. Please reinstall this program.",
          "'Res.dll' is not found. Please reinstall this program."}},
    };
    const QString savedCurrent = QDir::currentPath();
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const char* name : c.present) {
            // An empty file is enough for the check to count a library as present.
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Started from elsewhere: the libraries are looked for beside the program all the same.
        QTemporaryDir elsewhere;
        // Moving the current folder away from the libraries shows that they are found in the
        // application folder, not in the current one; the saved folder is restored after each
        // case.
        QDir::setCurrent(elsewhere.path());
        ShellAppFolder folder(dir.path().toStdString() + "/");
        TFrmMainForm form;
        ModalAnswerer<> watcher;
        EXPECT_EQ(form.CheckCompanionLibraries(), c.boxes.empty());
        EXPECT_EQ(form.TerminateRequested, !c.boxes.empty());
        ASSERT_EQ(watcher.Seen.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(watcher.Seen[i].Text, c.boxes[i]);
            EXPECT_EQ(watcher.Seen[i].Title, "Vantorel");
            EXPECT_EQ(watcher.Seen[i].Icon, QMessageBox::Information);
        }
        QDir::setCurrent(savedCurrent);
    }
}
