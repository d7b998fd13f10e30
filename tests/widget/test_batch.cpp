// The conversion batch and its command lines, with a scripted encoder stand-in, recorded pauses and the
// folder opening and power-off only recorded.
#include "AdvanceSystem.h"
#include "AppObjects.h"
#include "Platform.h"
#include "RzBmpButton.h"
#include "ShellActions.h"
#include "SourceTreeList.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"
#include "batch_wait.h"
#include "desktop_guard.h"
#include "engine_support.h"
#include "modal_answerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace engine_test;

namespace {

struct PauseSeen {
    int Ms;
    bool ProgressVisible;
    bool MainEnabled;
};

// What the log held each time a watched window was shown.
class ShowWatch : public QObject {
  public:
    ShowWatch(QWidget* window, std::function<std::vector<std::string>()> read) : Read(std::move(read)) {
        window->installEventFilter(this);
    }
    std::vector<std::vector<std::string>> LogAtShow;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) LogAtShow.push_back(Read());
        return false;
    }

  private:
    std::function<std::vector<std::string>()> Read;
};

class Batch : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateAppObjects();
        std::filesystem::create_directories(App.Path + "Config");
        std::filesystem::create_directories(App.Path + "clips");
        CommonLib->ExeFolder = App.Path;
        CommonLib->EncoderName = UniqueProcessName("vtevc");
        Encoder = InstallStub(App.Path, CommonLib->EncoderName);
        CommonLib->ConvertParams = {};
        CustomProc->FillOptionCombos();
        CustomProc->ApplyQualityPreset();
        Out = App.Path + "out";
        Main.edtOutputFolder->setText(QString::fromStdString(Out));
        Main.dxTreeSourceFileInfo->setColumnCount(7);
        Runs = App.Path + "runs.txt";
        ::setenv("ENGINE_STUB_RECORD", Runs.c_str(), 1);
        Script("record output");
        // The pauses take no time; each is seen as it begins.
        CustomProc->PauseLength = [this](int ms) {
            Pauses.push_back({ms, Progress.isVisible(), Main.isEnabled()});
            if (OnPause) OnPause(ms);
            return 0;
        };
        CustomProc->EndProgram = [this] { ++Ended; };
        Desktop() = {};
    }

    void TearDown() override {
        ::unsetenv("ENGINE_STUB_RECORD");
        ::unsetenv("ENGINE_STUB_SCRIPT");
        CustomProc->PauseLength = nullptr;
        CustomProc->EndProgram = nullptr;
    }

    static void Script(const char* words) { ::setenv("ENGINE_STUB_SCRIPT", words, 1); }

    std::string AddRow(const std::string& name, const std::string& start = "00:00:00",
                       const std::string& end = "00:00:05", const std::string& check = "True") {
        const std::string path = App.Path + "clips/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path);
        const std::string cells[] = {check, path, "1 KB", "00:00:05", start, end, "5"};
        TSourceRow row;
        for (int i = 0; i < 7; ++i)
            row.Cells[size_t(i)] = QString::fromStdString(cells[i]);
        // Five whole seconds long, so that an end at the file's end hands the encoder exactly those.
        row.DurationMs = 5000;
        Main.dxTreeSourceFileInfo->AppendRowValues(row);
        return path;
    }

    static void WriteFile(const std::string& path) { std::ofstream(path) << "x"; }

    std::string Line(const std::string& source, const std::string& output, const std::string& cut = "5",
                     const std::string& start = "00:00:00") const {
        return Encoder + " -y -i \"" + source +
               "\" -vcodec rv20 -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100 -ss " +
               start + " -t " + cut + " \"" + output + "\"";
    }

    // The arguments each run of the stand-in received, one list per run.
    std::vector<std::vector<std::string>> RunArguments() const {
        std::vector<std::vector<std::string>> runs(1);
        std::istringstream in(ReadFile(Runs));
        for (std::string line; std::getline(in, line);) {
            if (line.empty())
                runs.emplace_back();
            else
                runs.back().push_back(line);
        }
        runs.pop_back();
        return runs;
    }

    std::vector<int> PauseLengths() const {
        std::vector<int> lengths;
        for (const PauseSeen& p : Pauses)
            lengths.push_back(p.Ms);
        return lengths;
    }

    // Convert, and let the batch run to its end.
    void Convert() {
        Main.btnConvertClick();
        ASSERT_TRUE(WaitForBatchEnd()) << "the batch did not end";
    }

    TempAppFolder App;
    TFrmMainForm Main;
    TfrmOption Options;
    TfrmConverting Progress;
    std::string Encoder, Out, Runs;
    std::vector<PauseSeen> Pauses;
    std::function<void(int)> OnPause;
    int Ended = 0;
};

} // namespace

TEST_F(Batch, ConvertsEveryRowInOrderWithItsLogLinesWindowsAndPauses) {
    const std::string a = AddRow("a.avi");
    const std::string b = AddRow("b.avi", "00:00:10", "00:01:40");
    const std::string c = AddRow("sub/a.avi");
    ShowWatch shown(&Progress, [this] { return LogMessages(App.Log()); });
    Convert();

    const std::string out = Out + "/";
    // The file's two lines are in the log before the progress window shows it.
    ASSERT_FALSE(shown.LogAtShow.empty());
    EXPECT_EQ(shown.LogAtShow[0],
              (std::vector<std::string>{"Output directory " + out, "parameter: " + Line(a, out + "a.rm")}));
    EXPECT_EQ(LogMessages(App.Log()),
              (std::vector<std::string>{"Output directory " + out, "parameter: " + Line(a, out + "a.rm"),
                                        "Output directory " + out,
                                        "parameter: " + Line(b, out + "b.rm", "90", "00:00:10"),
                                        "Output directory " + out, "parameter: " + Line(c, out + "a_1.rm")}));
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000, 2000, 3000, 2000, 3000}));
    for (const PauseSeen& p : Pauses) {
        EXPECT_TRUE(p.ProgressVisible);
        EXPECT_FALSE(p.MainEnabled);
    }
    const auto runs = RunArguments();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].back(), out + "a.rm");
    EXPECT_EQ(runs[1][2], b);
    EXPECT_EQ(runs[2].back(), out + "a_1.rm");
    EXPECT_TRUE(std::filesystem::exists(out + "a_1.rm"));
    // After the batch: the folder opened once, the progress window gone, the main window back.
    EXPECT_EQ(Desktop().OpenedFolders, std::vector<std::string>{out});
    EXPECT_FALSE(Progress.isVisible());
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_EQ(Desktop().PowerOffs, 0);
    EXPECT_EQ(CommonLib->ConvertParams.SourceFile, c);
}

TEST_F(Batch, AConvertedFileFillsItsShareOfTheBatchBarAndTheLastOneReadsAllDone) {
    AddRow("a.avi");
    AddRow("broken.avi");
    AddRow("b.avi");
    // Two progress lines a file: the batch bar, one line behind, would stand at the file's start.
    Script("fail-on:broken.avi progress:10 output");
    struct Seen {
        int Position, Max;
        std::string Estimate;
    };
    std::vector<Seen> afterFile;
    OnPause = [&](int ms) {
        if (ms == 3000)
            afterFile.push_back({Progress.pbTotal->Position(), Progress.pbTotal->Max(),
                                 Progress.lblBatchEstimate->text().toStdString()});
    };
    Convert();
    ASSERT_EQ(afterFile.size(), 3u);
    EXPECT_EQ(afterFile[0].Position, 100);
    EXPECT_EQ(afterFile[0].Max, 300);
    EXPECT_EQ(afterFile[0].Estimate.substr(0, 8), "33% done");
    // A file that failed is not done: the bar does not move for it.
    EXPECT_EQ(afterFile[1].Position, 100);
    EXPECT_EQ(afterFile[2].Position, 300);
    EXPECT_EQ(afterFile[2].Estimate, "100% done");
}

TEST_F(Batch, AFileWhoseNameIsNotUtf8IsHandedToTheEncoderByteForByte) {
    // "café" as Latin-1 writes it, in the row as the list holds such a name.
    const std::string path = App.Path + "clips/caf\xe9.avi";
    WriteFile(path);
    auto* row = new QTreeWidgetItem;
    const std::string cells[] = {"True", path, "1 KB", "00:00:05", "00:00:00", "00:00:05", "5"};
    for (int i = 0; i < 7; ++i)
        row->setText(i, PathToText(cells[i]));
    Main.dxTreeSourceFileInfo->addTopLevelItem(row);
    Convert();
    const std::string output = Out + "/caf\xe9.rm";
    const auto runs = RunArguments();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0][2], path);
    EXPECT_EQ(runs[0].back(), output);
    EXPECT_EQ(TSourceTreeList::MarkOf(row), TFileOutcome::Done);
    // The application folder is removed by names read as text, which these names are not.
    std::filesystem::remove(path);
    std::filesystem::remove(output);
}

TEST_F(Batch, RowsNotMarkedTrueAreSkippedSilentlyAndAnEmptyListOnlyWarns) {
    {
        ModalAnswerer<> answer({QMessageBox::Ok});
        Convert();
        ASSERT_EQ(answer.Seen.size(), 1u);
        EXPECT_EQ(answer.Seen[0].Text, "Please add media files you want to convert into the list.");
        EXPECT_EQ(answer.Seen[0].Icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(Pauses.empty());
    EXPECT_EQ(App.Log(), "");
    EXPECT_TRUE(Desktop().OpenedFolders.empty());
    EXPECT_TRUE(Main.isEnabled());

    AddRow("a.avi", "00:00:00", "00:00:05", "False");
    const std::string b = AddRow("b.avi");
    AddRow("c.avi", "00:00:00", "00:00:05", "true");
    Convert();
    const std::vector<std::string> log = LogMessages(App.Log());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "parameter: " + Line(b, Out + "/b.rm"));
    EXPECT_EQ(RunArguments().size(), 1u);
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000}));
}

TEST_F(Batch, StopBeforeTheEncoderStartsPreventsThatStartAndTheAfterBatchActionsStillRun) {
    AddRow("a.avi");
    AddRow("b.avi");
    ModalAnswerer<> answer({QMessageBox::Yes});
    OnPause = [&](int ms) {
        if (ms != 2000) return;
        Progress.btnStop->click();
        // The main window takes clicks again, but Convert is unavailable until this batch has ended.
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_FALSE(Main.btnConvert->isEnabled());
        Main.btnConvertClick();
    };
    Convert();
    EXPECT_TRUE(RunArguments().empty());
    EXPECT_FALSE(std::filesystem::exists(Out + "/a.rm"));
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000}));
    const std::vector<std::string> log = LogMessages(App.Log());
    ASSERT_EQ(log.size(), 6u);
    EXPECT_TRUE(log[1].starts_with("parameter: "));
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ(log[i], "Get Process id error.");
    EXPECT_EQ(Desktop().OpenedFolders, std::vector<std::string>{Out + "/"});
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_FALSE(Progress.isVisible());
}

TEST_F(Batch, StopDuringARunEndsTheEncoderAndStartsNoFurtherFile) {
    const std::string a = AddRow("a.avi");
    AddRow("b.avi");
    AddRow("c.avi");
    Script("record on-term progress:600 hang");
    ModalAnswerer<> answer({QMessageBox::Yes});
    OnPause = [&](int ms) {
        if (ms == 2000) QTimer::singleShot(1200, &Progress, [&] { Progress.btnStop->click(); });
    };
    Convert();
    ASSERT_EQ(answer.Seen.size(), 1u);
    EXPECT_EQ(RunArguments().size(), 1u);
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000}));
    const std::string log = App.Log();
    // The encoder was asked to end, tidied up and said so through its exit status.
    EXPECT_NE(log.find("|Encoder stopped. ->" + a + "\r\n"), std::string::npos);
    EXPECT_EQ(log.find("b.avi"), std::string::npos);
    EXPECT_EQ(TSysFunc().IsProcessRunning(CommonLib->EncoderName), 0u);
    EXPECT_EQ(Desktop().OpenedFolders.size(), 1u);
    EXPECT_TRUE(Main.isEnabled());
}

TEST_F(Batch, AnotherEncoderProcessHoldsTheBatchWithPollsOfOneHundredMilliseconds) {
    AddRow("a.avi");
    const pid_t other = StartProgram({Encoder, "hang"});
    for (int i = 0; i < 200 && TSysFunc().IsProcessRunning(CommonLib->EncoderName) == 0; ++i)
        PauseProcessingEvents(10);
    int polls = 0;
    OnPause = [&](int ms) {
        if (ms == 100 && ++polls == 3) {
            ::kill(other, SIGKILL);
            WaitForProgram(other);
        }
    };
    Convert();
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000, 100, 100, 100}));
}

TEST_F(Batch, AnotherProgramsEncoderNeitherHoldsTheBatchNorIsStopped) {
    const std::string a = AddRow("a.avi");
    AddRow("b.avi");
    const pid_t other = StartForeignProgram({Encoder, "hang"});
    ASSERT_GT(other, 0);
    Convert();
    // No poll for the foreign process after either file.
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000, 2000, 3000}));
    EXPECT_EQ(RunArguments().size(), 2u);

    // A Stop ends our encoder only.
    Pauses.clear();
    Script("record on-term progress:600 hang");
    ModalAnswerer<> answer({QMessageBox::Yes});
    OnPause = [&](int ms) {
        if (ms == 2000) QTimer::singleShot(1200, &Progress, [&] { Progress.btnStop->click(); });
    };
    Convert();
    EXPECT_NE(App.Log().find("|Encoder stopped. ->" + a + "\r\n"), std::string::npos);
    EXPECT_TRUE(IsAlive(other));
    EndForeignProgram(other);
}

// An encoder that a Stop cannot end (here: its signals go nowhere) is given up on, and the batch goes on to
// its end instead of waiting for it for ever.
TEST_F(Batch, AStopThatGivesUpOnTheEncoderStillEndsTheBatch) {
    AddRow("a.avi");
    AddRow("b.avi");
    Script("record hang");
    CommonLib->EndProcess = [](const Platform::TProcessInfo&, Platform::TEndRequest) { return true; };
    CommonLib->StopTimeoutMs = 1200;
    ModalAnswerer<> answer({QMessageBox::Yes});
    OnPause = [&](int ms) {
        if (ms == 2000) QTimer::singleShot(500, &Progress, [&] { Progress.btnStop->click(); });
    };
    Convert();
    CommonLib->EndProcess = nullptr;
    CommonLib->StopTimeoutMs = 10000;
    EXPECT_EQ(RunArguments().size(), 1u);
    const std::string log = App.Log();
    EXPECT_NE(log.find("|Stop encoder error. ->" + CommonLib->EncoderName), std::string::npos) << log;
    EXPECT_TRUE(Main.isEnabled());
    // The stand-in is still there; the test ends it.
    for (const Platform::TProcessInfo& process : Platform::ListProcesses())
        if (Platform::IsOwnChild(process) && process.ExePath == Encoder) {
            ::kill(pid_t(process.Id), SIGKILL);
            ::waitpid(pid_t(process.Id), nullptr, 0);
        }
}

// The desktop asks the main window to close (title-bar menu, Alt+F4, taskbar) while a file converts.
TEST_F(Batch, ClosingTheMainWindowDuringABatchAsksAndYesStopsAndEndsTheProgram) {
    for (const QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        const bool yes = reply == QMessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        Main.dxTreeSourceFileInfo->clear();
        std::filesystem::remove_all(Out);
        std::filesystem::remove(Runs);
        Pauses.clear();
        Desktop() = {};
        Ended = 0;
        Main.setEnabled(true);
        const std::string a = AddRow("a.avi");
        AddRow("b.avi");
        Main.chkShutdown->setChecked(true);
        int ended = 0;
        TFrmMainForm::EndApplication = [&] { ++ended; };
        Main.show();
        Options.show();
        // The stand-in writes its output only when it is done, as the encoder does.
        Script(yes ? "record on-term progress:600 hang" : "record progress:60 output");
        ModalAnswerer<> answer({reply});
        OnPause = [&](int ms) {
            if (ms == 2000 && Pauses.size() == 1) QTimer::singleShot(300, &Main, [&] { Main.close(); });
        };
        Convert();
        TFrmMainForm::EndApplication = nullptr;
        EXPECT_EQ(answer.Seen.Texts(), std::vector<std::string>{"Are you sure to stop processing ?"});
        if (yes) {
            // No further file, no after-batch action, no wait for another file; the program ends.
            EXPECT_EQ(RunArguments().size(), 1u);
            EXPECT_EQ(PauseLengths(), std::vector<int>{2000});
            EXPECT_NE(App.Log().find("|Encoder stopped. ->" + a + "\r\n"), std::string::npos);
            EXPECT_EQ(Desktop().PowerOffs, 0);
            EXPECT_TRUE(Desktop().OpenedFolders.empty());
            EXPECT_EQ(Ended, 0);
            EXPECT_EQ(ended, 1);
            EXPECT_FALSE(Main.isVisible());
            EXPECT_FALSE(Options.isVisible());
            EXPECT_FALSE(Progress.isVisible());
            EXPECT_EQ(TSysFunc().IsProcessRunning(CommonLib->EncoderName), 0u);
            EXPECT_TRUE(std::filesystem::is_empty(Out)) << "a partial output was left";
        } else {
            // Everything goes on: both files, the after-batch actions, the program stays.
            EXPECT_EQ(RunArguments().size(), 2u);
            EXPECT_TRUE(std::filesystem::exists(Out + "/a.rm"));
            EXPECT_TRUE(std::filesystem::exists(Out + "/b.rm"));
            EXPECT_EQ(Desktop().PowerOffs, 1);
            EXPECT_EQ(ended, 0);
            EXPECT_TRUE(Main.isVisible());
            Progress.hide();
        }
    }
    Main.chkShutdown->setChecked(false);
}

// A second copy of the program converting a file of the same base name into the same folder at the same
// time: the name chosen for this file is held from the moment it is chosen until the encoder is done.
TEST_F(Batch, TheOutputNameIsHeldWhileTheEncoderRunsAndGivenBackWhenNothingWasWritten) {
    AddRow("a.avi");
    const std::string out = Out + "/";
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "encoder writes its output" : "encoder fails");
        Script(writes ? "record output" : "record exit:1");
        std::string othersName;
        OnPause = [&](int ms) {
            if (ms != 2000) return;
            // Held without a file that looks like an output, which a killed run would leave behind.
            EXPECT_FALSE(std::filesystem::exists(out + "a.rm"));
            TFileFunc otherCopy;
            TReservedFile other = ReserveUniqueFileName(otherCopy, out + "a.mp3");
            othersName = other.Path;
            ReleaseReservedFile(other);
        };
        Convert();
        EXPECT_EQ(othersName, out + "a_1.mp3");
        EXPECT_EQ(RunArguments().back().back(), out + "a.rm");
        // A failed run leaves nothing behind; a finished one leaves its output.
        EXPECT_EQ(std::filesystem::exists(out + "a.rm"), writes);
        EXPECT_FALSE(std::filesystem::exists(out + "a_1.mp3"));
    }
}

TEST_F(Batch, ShutdownAfterTheBatchPowersOffAndEndsWithoutRestoringTheWindows) {
    AddRow("a.avi");
    Main.chkShutdown->setChecked(true);
    Main.chkShowOutputDirectory->setChecked(false);
    Convert();
    EXPECT_EQ(Desktop().PowerOffs, 1);
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(Desktop().OpenedFolders.empty());
    EXPECT_TRUE(Progress.isVisible());
    EXPECT_FALSE(Main.isEnabled());
    Progress.hide();
}

TEST_F(Batch, EncoderThatFailsOrCannotStartGetsOneMoreLogLine) {
    const std::string a = AddRow("a.avi");
    Script("say:cannot_read exit:2");
    Convert();
    std::vector<std::string> log = LogMessages(App.Log());
    ASSERT_EQ(log.size(), 3u);
    // The encoder's own last words follow its exit status.
    EXPECT_EQ(log[2], "Encoder error. ->" + a + " (exit status 2): cannot_read");

    std::filesystem::remove(Encoder);
    Convert();
    log = LogMessages(App.Log());
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[5], "Encoder start error. ->" + a);
    EXPECT_TRUE(Main.isEnabled());
}

TEST_F(Batch, EachTakenRowIsMarkedAndOneNotificationNamesTheFailedFile) {
    const std::string a = AddRow("a.avi");
    const std::string b = AddRow("broken.avi");
    const std::string c = AddRow("c.avi");
    AddRow("skipped.avi", "00:00:00", "00:00:05", "False");
    Script("fail-on:broken progress:20");
    Convert();

    QTreeWidget* list = Main.dxTreeSourceFileInfo;
    const std::string reason = "cannot read the input: " + b + " (exit status 1)";
    const std::vector<std::string> log = LogMessages(App.Log());
    EXPECT_EQ(
        std::ranges::count(log, "Encoder error. ->" + b + " (exit status 1): cannot read the input: " + b),
        1);
    const struct {
        int row;
        TFileOutcome outcome;
        std::string tip;
    } marks[] = {{0, TFileOutcome::Done, a + "\nConverted."},
                 {1, TFileOutcome::Failed, b + "\nFailed: " + reason},
                 {2, TFileOutcome::Done, c + "\nConverted."}};
    for (const auto& m : marks) {
        const QTreeWidgetItem* row = list->topLevelItem(m.row);
        ASSERT_TRUE(TSourceTreeList::HasMark(row)) << m.row;
        EXPECT_EQ(TSourceTreeList::MarkOf(row), m.outcome) << m.row;
        EXPECT_FALSE(row->icon(TSourceTreeList::colFileName).isNull()) << m.row;
        EXPECT_EQ(TSourceTreeList::CellToolTip(row, TSourceTreeList::colFileName).toStdString(), m.tip);
        // The mark is beside the path, never in it: the row is still found by its text.
        EXPECT_EQ(TSourceTreeList::Cell(row, TSourceTreeList::colFileName),
                  m.tip.substr(0, m.tip.find('\n')));
    }
    EXPECT_FALSE(TSourceTreeList::HasMark(list->topLevelItem(3)));
    ASSERT_EQ(Desktop().Notifications.size(), 1u);
    EXPECT_EQ(Desktop().Notifications[0].first, "Conversion finished with errors");
    EXPECT_EQ(Desktop().Notifications[0].second, "2 files converted, 1 failed.\nFailed:\nbroken.avi");

    // The next batch starts without the old marks; an empty list sends nothing.
    Script("hang");
    {
        ModalAnswerer<> answer({QMessageBox::Yes});
        OnPause = [&](int ms) {
            if (ms == 2000) QTimer::singleShot(300, &Progress, [&] { Progress.btnStop->click(); });
        };
        Convert();
    }
    EXPECT_EQ(TSourceTreeList::MarkOf(list->topLevelItem(0)), TFileOutcome::Stopped);
    EXPECT_EQ(TSourceTreeList::CellToolTip(list->topLevelItem(0), 1).toStdString(), a + "\nStopped.");
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(TSourceTreeList::HasMark(list->topLevelItem(i))) << i;
    ASSERT_EQ(Desktop().Notifications.size(), 2u);
    EXPECT_EQ(Desktop().Notifications[1].first, "Conversion stopped");
    EXPECT_EQ(Desktop().Notifications[1].second, "0 files converted, 0 failed, 3 not converted.");
    list->clear();
    OnPause = nullptr;
    ModalAnswerer<> warning;
    Convert();
    EXPECT_EQ(warning.Seen.size(), 1u);
    EXPECT_EQ(Desktop().Notifications.size(), 2u);
}

TEST_F(Batch, CommandLineFollowsTheRowTheSettingsAndTheFilesAlreadyThere) {
    const std::string a = AddRow("a.avi", "00:01:00", "00:01:00");
    const std::string out = Out + "/";
    // Equal times carry no length: the encoder refuses "-t 0", and the part runs to the file's end.
    const std::string equal = Line(a, out + "a.rm", "0", "00:01:00");
    EXPECT_EQ(CustomProc->BuildCommandLine(a),
              equal.substr(0, equal.find(" -t 0 ")) + " \"" + out + "a.rm\"");
    EXPECT_EQ(CustomProc->CutStartText, "00:01:00");
    EXPECT_EQ(CustomProc->CutSecondsText, "0");

    // MP3 leaves out the video fragments; a file of any type with the base name takes it.
    Main.cbbOutputFiletype->setCurrentIndex(1);
    CustomProc->ApplyQualityPreset();
    WriteFile(out + "a.rm");
    Main.edtOutputFolder->setText(QString::fromStdString(out));
    Main.dxTreeSourceFileInfo->topLevelItem(0)->setText(5, "00:00:30");
    EXPECT_EQ(CustomProc->BuildCommandLine(a), Encoder + " -y -i \"" + a +
                                                   "\" -acodec aac -vn -ab 128 -vol 200 -ac 2 -ar 44100 -ss "
                                                   "00:01:00 \"" +
                                                   out + "a_1.mp3\"");
    EXPECT_EQ(CommonLib->ConvertParams.OutputExt, ".mp3");
    EXPECT_EQ(CommonLib->ConvertParams.OutputFolder, out);

    // No row matches: no cut at all.
    Main.cbbOutputFiletype->setCurrentIndex(0);
    CustomProc->ApplyQualityPreset();
    const std::string line = CustomProc->BuildCommandLine(App.Path + "clips/other.avi");
    EXPECT_EQ(line.find(" -ss "), std::string::npos);
    EXPECT_EQ(CustomProc->CutStartText, "");

    // Two rows differing only in letter case are two files: each converts with its own cut.
    const std::string upper = AddRow("A.avi", "00:00:02", "00:00:09");
    EXPECT_NE(CustomProc->BuildCommandLine(a).find(" -ss 00:01:00 \""), std::string::npos);
    EXPECT_NE(CustomProc->BuildCommandLine(upper).find(" -ss 00:00:02 -t 7 "), std::string::npos);
}

TEST_F(Batch, ChosenUserProfileDecidesTheOptionsWhateverTheCombosShow) {
    const std::string a = AddRow("a.avi");
    std::ofstream(App.Path + "Config/UserProfileInfo.ini", std::ios::binary)
        << "\r\n[Small]\r\nSmall=0|1|3|7|0|0\r\n";
    Options.ReloadProfileNames();
    Options.cbbCustomProfile->setCurrentIndex(0);
    Options.cbbVideoSize->setCurrentIndex(2);
    Options.cbbAspectratio->setCurrentIndex(0);
    const std::string line = CustomProc->BuildCommandLine(a);
    EXPECT_NE(
        line.find(" -vcodec rv20 -b 1000 -s 160x112 -r 15 -aspect 4:3 -ab 192 -vol 200 -ac 1 -ar 22050 "),
        std::string::npos)
        << line;
    EXPECT_EQ(Options.cbbVideoSize->currentIndex(), 0);
}

TEST_F(Batch, AChosenProfileThatCannotBeUsedFailsItsFileWithTheReasonTheCommandLineGives) {
    const std::string a = AddRow("a.avi");
    const std::string file = App.Path + "Config/UserProfileInfo.ini";
    const std::string sixFields = " -b 1000 -s 160x112 -r 15 -aspect 4:3 -ab 192 -vol 200 -ac 1 -ar 22050 ";
    const std::string notSix = "the profile 'P' cannot be used: it does not hold six choices";
    const struct {
        const char* stored; // nullptr: the profile is gone from the file by the time Convert is pressed
        std::string reason; // empty: converted, with the six fields above
    } cases[] = {
        {"", "the profile 'P' cannot be used: it holds no choices"},
        {"0", notSix},
        {"0|1", notSix},
        {"0|1|3", notSix},
        {"0|1|3|7", notSix},
        {"0|1|3|7|0", notSix},
        {"0|1|3|7|0|0", ""},
        {"0|1|3|7|0|0|1", notSix},
        {nullptr, "the profile 'P' is no longer in the settings"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary)
            << "\r\n[P]\r\nP=" << (c.stored ? c.stored : "0|1|3|7|0|0") << "\r\n";
        Options.ReloadProfileNames();
        Options.cbbCustomProfile->setCurrentIndex(0);
        // What the lists showed before must not be what the file is converted with.
        Options.cbbVideoSize->setCurrentIndex(2);
        Options.cbbAudioSample->setCurrentIndex(3);
        if (!c.stored) std::ofstream(file, std::ios::binary) << "\r\n[Other]\r\nOther=0|1|3|7|0|0\r\n";
        std::filesystem::remove(Runs);
        std::filesystem::remove(App.Path + "log.txt");
        Convert();
        const std::vector<std::string> log = LogMessages(App.Log());
        const QTreeWidgetItem* row = Main.dxTreeSourceFileInfo->topLevelItem(0);
        const std::string tip = TSourceTreeList::CellToolTip(row, TSourceTreeList::colFileName).toStdString();
        if (c.reason.empty()) {
            EXPECT_EQ(tip, a + "\nConverted.");
            EXPECT_NE(CustomProc->CommandLine.find(sixFields), std::string::npos) << CustomProc->CommandLine;
        } else {
            EXPECT_EQ(tip, a + "\nFailed: " + c.reason) << (c.stored ? c.stored : "(gone)");
            EXPECT_TRUE(RunArguments().empty()) << (c.stored ? c.stored : "(gone)");
            // The log names the file that failed and why, as it does for an encoder that failed.
            EXPECT_EQ(std::count(log.begin(), log.end(), "Profile error. ->" + a + ": " + c.reason), 1)
                << (c.stored ? c.stored : "(gone)");
        }
    }
    // A field that is no number is an error before the file is handed on, as it is for the command line's
    // batch before it converts anything.
    std::ofstream(file, std::ios::binary) << "\r\n[P]\r\nP=0|1|x|7|0|0\r\n";
    Options.ReloadProfileNames();
    Options.cbbCustomProfile->setCurrentIndex(0);
    std::filesystem::remove(Runs);
    EXPECT_THROW(Convert(), EConvertError);
    EXPECT_TRUE(RunArguments().empty());
}

TEST_F(Batch, OutputFolderIsCreatedWithItsParentsOrTheFailureIsLogged) {
    const std::string a = AddRow("a.avi");
    Main.edtOutputFolder->setText(QString::fromStdString(App.Path + "deep/er/out/"));
    CustomProc->BuildCommandLine(a);
    EXPECT_TRUE(std::filesystem::is_directory(App.Path + "deep/er/out"));
    EXPECT_EQ(LogMessages(App.Log()).back(), "Output directory " + App.Path + "deep/er/out/");

    WriteFile(App.Path + "blocked");
    Main.edtOutputFolder->setText(QString::fromStdString(App.Path + "blocked/out"));
    const std::string line = CustomProc->BuildCommandLine(a);
    EXPECT_EQ(LogMessages(App.Log()).back(), "Output directory error. ->" + App.Path + "blocked/out/");
    EXPECT_TRUE(line.ends_with(" \"" + App.Path + "blocked/out/a.rm\""));
}

TEST_F(Batch, ErrorInsideTheBatchGivesTheWindowsBackBeforeTheErrorReport) {
    AddRow("a.avi", "00:aa:00", "00:00:05");
    EXPECT_THROW(Convert(), EConvertError);
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_FALSE(Progress.isVisible());
    EXPECT_FALSE(CustomProc->BatchRunning);
    // The next batch runs as usual once the row is put right.
    Main.dxTreeSourceFileInfo->topLevelItem(0)->setText(4, "00:00:00");
    Convert();
    EXPECT_EQ(RunArguments().size(), 1u);
}

// Files added after a confirmed Stop, while the stopped batch winds down, only wait in the list; Convert is
// unavailable until the batch has ended and then converts them.
TEST_F(Batch, FilesAddedAfterAStopWaitAndConvertWorksOnceTheBatchHasEnded) {
    const std::string a = AddRow("a.avi");
    AddRow("b.avi");
    Script("record on-term progress:600 hang");
    ModalAnswerer<> answer({QMessageBox::Yes});
    bool triedDuringWindDown = false;
    std::vector<std::string> added;
    std::function<void()> windDown;
    // The pause after the stopped run lasts a while here, so that the user can act during the wind-down:
    // the user's turn is the first thing the event loop does once the pause has begun, however busy the
    // machine is.
    CustomProc->PauseLength = [&](int ms) {
        Pauses.push_back({ms, Progress.isVisible(), Main.isEnabled()});
        if (ms == 2000 && Pauses.size() == 1)
            QTimer::singleShot(300, &Progress, [&] { Progress.btnStop->click(); });
        if (ms == 3000) QTimer::singleShot(0, &Main, windDown);
        return ms == 3000 ? 600 : 0;
    };
    windDown = [&] {
        ASSERT_TRUE(CustomProc->BatchRunning);
        for (const char* name : {"c.avi", "d.avi", "e.avi"})
            added.push_back(AddRow(name));
        EXPECT_TRUE(Main.isEnabled());
        EXPECT_FALSE(Main.btnConvert->isEnabled());
        Main.btnConvertClick();
        triedDuringWindDown = true;
    };
    Convert();
    ASSERT_TRUE(triedDuringWindDown);
    ASSERT_EQ(answer.Seen.size(), 1u);
    // Only the first file's encoder ever ran; the added files got no line, no mark and no window.
    EXPECT_EQ(RunArguments().size(), 1u);
    const std::string log = App.Log();
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(log.find(added[i]), std::string::npos) << added[i];
        EXPECT_FALSE(TSourceTreeList::HasMark(Main.dxTreeSourceFileInfo->topLevelItem(int(i) + 2)))
            << added[i];
    }
    EXPECT_EQ(PauseLengths(), (std::vector<int>{2000, 3000}));
    EXPECT_FALSE(Progress.isVisible());
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_TRUE(Main.btnConvert->isEnabled());
    EXPECT_NE(log.find("|Encoder stopped. ->" + a + "\r\n"), std::string::npos) << log;
    ASSERT_EQ(Desktop().Notifications.size(), 1u);
    EXPECT_EQ(Desktop().Notifications[0].first, "Conversion stopped");
    EXPECT_EQ(Desktop().Notifications[0].second, "0 files converted, 0 failed, 2 not converted.");

    // Once it has ended, Convert takes the whole list, the added files included.
    Script("record output");
    CustomProc->PauseLength = [](int) { return 0; };
    Convert();
    EXPECT_EQ(RunArguments().size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TSourceTreeList::MarkOf(Main.dxTreeSourceFileInfo->topLevelItem(i)), TFileOutcome::Done)
            << i;
}

// With a blank in the application folder's path, the line's unquoted program path could also be read as a
// shorter program followed by arguments. The batch names its own encoder to the runner, so that exactly
// that file runs, even with a program where the shorter reading points.
TEST_F(Batch, OurEncoderRunsWhenTheApplicationFolderHoldsABlank) {
    const std::string folder = App.Path + "my apps/";
    std::filesystem::create_directories(folder);
    CommonLib->ExeFolder = folder;
    Encoder = InstallStub(folder, CommonLib->EncoderName);
    const std::string decoy = App.Path + "my", decoyRan = App.Path + "decoy-ran";
    std::ofstream(decoy) << "#!/bin/sh\necho \"$@\" >>'" << decoyRan << "'\n";
    std::filesystem::permissions(decoy, std::filesystem::perms::owner_all);
    const std::string a = AddRow("a.avi");

    Convert();

    EXPECT_FALSE(std::filesystem::exists(decoyRan)) << ReadFile(decoyRan);
    ASSERT_EQ(RunArguments().size(), 1u);
    EXPECT_EQ(RunArguments()[0].front(), "-y");
    EXPECT_TRUE(std::filesystem::exists(Out + "/a.rm"));
    EXPECT_EQ(LogMessages(App.Log())[1], "parameter: " + Line(a, Out + "/a.rm"));
}

// A log that cannot be written does not keep the window from converting: the files convert, and the reason
// is said once, in a desktop notification.
TEST_F(Batch, ALogThatCannotBeWrittenIsSaidOnceAndEveryFileStillConverts) {
    AddRow("a.avi");
    AddRow("b.avi");
    std::filesystem::create_directory(App.Path + "log.txt");
    SayLogTroubleOnTheDesktop();
    Convert();
    SetLogTroubleHandler(nullptr);
    EXPECT_EQ(RunArguments().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(Out + "/a.rm"));
    EXPECT_TRUE(std::filesystem::exists(Out + "/b.rm"));
    const std::pair<std::string, std::string> said{
        "Vantorel cannot write its log", "The log cannot be written: " + App.Path +
                                             "log.txt: Is a directory. Files are converted all the same."};
    EXPECT_EQ(std::count(Desktop().Notifications.begin(), Desktop().Notifications.end(), said), 1);
}
