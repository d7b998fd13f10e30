// The source list outlives the program: kept on disk as it changes, offered back at the next start after an
// end that was not clean, never offered after a clean one, and never broken by odd files or a second copy.
#include "BatchReport.h"
#include "SourceFixtures.h"
#include "SourceListKeeper.h"
#include "SourceListStore.h"
#include "SourceTreeList.h"
#include "TempFolder.h"
#include "TextOps.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "desktop_guard.h"
#include "modal_answerer.h"
#include "shell_app_folder.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program entry's switch, for one test.
struct KeepingSwitch {
    KeepingSwitch() { TFrmMainForm::KeepSourceList = true; }
    ~KeepingSwitch() { TFrmMainForm::KeepSourceList = false; }
};

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

std::vector<std::string> Paths(const TSourceTreeList* list) {
    std::vector<std::string> paths;
    for (int i = 0; i < list->RowCount(); ++i)
        paths.push_back(TSourceTreeList::Cell(list->Row(i), TSourceTreeList::colFileName));
    return paths;
}

// A row as adding a file of 90 seconds makes it.
void AddRow(TSourceTreeList* list, const std::string& path) {
    QTreeWidgetItem* row = list->AppendRow();
    const char* cells[] = {"True", path.c_str(), "5 B", "00:01:30", "00:00:00", "00:01:30", "00:01:30"};
    for (int column = 0; column < TSourceTreeList::ColumnCount; ++column)
        TSourceTreeList::SetCell(row, column, cells[column]);
}

std::vector<std::string> LinesWith(const std::string& path, const std::string& part) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sources-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An application folder with three source files in it, each a clip of 90 seconds: restoring probes them.
struct AppFolder {
    TempFolder Folder;
    ShellAppFolder Shell{Folder.Path()};
    std::string A = Folder.File("a.mp4"), B = Folder.File("b clip.mp4"), C = Folder.File("c.avi");
    AppFolder() {
        fs::copy_file(fixtures::Clip("recovery90.mp4", 90), A);
        fs::copy_file(fixtures::Clip("recovery90.mp4", 90), B);
        fs::copy_file(fixtures::Clip("recovery90.avi", 90), C);
    }
    std::string Log() const { return Folder.File("log.txt"); }

    // The list a killed batch leaves: three rows with cuts, the first converted, the second stopped.
    TSavedList MidBatch() const {
        auto row = [](const std::string& path, const char* start, const char* end, const char* cut) {
            TSavedRow r{{QStringLiteral("True"), QString::fromStdString(path),
                         QString::fromStdString(SizeToText(int64_t(fs::file_size(path)))),
                         QStringLiteral("00:01:30"), QString::fromLatin1(start), QString::fromLatin1(end),
                         QString::fromLatin1(cut)},
                        {},
                        {}};
            return r;
        };
        TSavedList list;
        list.Rows = {row(A, "00:00:10", "00:00:40", "00:00:30"), row(B, "00:00:05", "00:01:30", "00:01:25"),
                     row(C, "00:00:00", "00:00:20", "00:00:20")};
        list.Rows[0].Mark = QStringLiteral("done");
        list.Rows[0].MarkText = QStringLiteral("Converted.");
        return list;
    }
    void Put(const std::string& name, const TSavedList& list) const {
        WriteBytes(Folder.File(name), SourceListBytes(list).toStdString());
    }
};

// Lets the start-up finish: when lists were left to offer, until a box was answered and none has been up
// for a while (a busy machine may take long); otherwise a moment, in which no box may come.
template <typename Answerer> void SettleStartUp(const TFrmMainForm& form, const Answerer& answerer) {
    if (!form.SourceKeeper || form.SourceKeeper->Orphans().empty()) {
        Settle(150);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    for (int quiet = 0; quiet < 4 && clock.elapsed() < 20000;) {
        Settle(50);
        quiet = !answerer.Seen.empty() && !QApplication::activeModalWidget() ? quiet + 1 : 0;
    }
}

// One start of the program: the main window shown, the question (if any) answered.
struct Start {
    KeepingSwitch Keeping;
    std::unique_ptr<TFrmMainForm> Form;
    // The boxes of the start-up; answered only during it, so that a later start's boxes are its own.
    SeenBoxes Seen;
    explicit Start(QMessageBox::StandardButton answer) {
        ModalAnswerer<> answerer([answer](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                if (QAbstractButton* button = box->button(answer)) button->click();
        });
        Form = std::make_unique<TFrmMainForm>();
        Form->show();
        SettleStartUp(*Form, answerer);
        Seen = answerer.Seen;
    }
    TSourceTreeList* List() const { return Form->dxTreeSourceFileInfo; }
    std::vector<std::string> Questions() const {
        std::vector<std::string> texts;
        for (const SeenBox& box : Seen)
            if (box.Text.rfind("Restore the list", 0) == 0) texts.push_back(box.Text);
        return texts;
    }
    // The program ends as the user ends it.
    void CloseWindow() {
        Form->close();
        Form.reset();
    }
    // The program is killed: nothing more is written; the system lets go of its lock.
    void Kill() {
        TSourceListKeeper* keeper = Form->SourceKeeper.get();
        ASSERT_TRUE(keeper);
        // Whatever the timer had not yet written is lost with the process.
        Form->SourceKeeper.release();
        Form.reset();
        // The keeper's writer thread ends and its lock goes, as the process's would.
        delete keeper;
    }
};

} // namespace

TEST(SourceListRecovery, StartUpAfterEachKindOfEnd) {
    struct Case {
        const char* what;
        std::function<void(AppFolder&)> before; // what the last run left
        QMessageBox::StandardButton answer;
        std::vector<std::string> questions;
        std::function<std::vector<std::string>(const AppFolder&)> rows;
        std::vector<std::string> otherBoxes;
        std::string logLine; // the one line the start writes about the file, if any
    } cases[] = {
        {"nothing saved yet",
         [](AppFolder&) {},
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         ""},
        {"killed mid-batch, Yes",
         [](AppFolder& f) { f.Put("sources-7.json", f.MidBatch()); },
         QMessageBox::Yes,
         {"Restore the list from last time? 3 files, 2 not converted yet."},
         [](const AppFolder& f) {
             return std::vector<std::string>{f.A, f.B, f.C};
         },
         {},
         ""},
        {"killed mid-batch, No",
         [](AppFolder& f) { f.Put("sources-7.json", f.MidBatch()); },
         QMessageBox::No,
         {"Restore the list from last time? 3 files, 2 not converted yet."},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         ""},
        {"a listed file has vanished",
         [](AppFolder& f) {
             f.Put("sources-7.json", f.MidBatch());
             fs::remove(f.B);
         },
         QMessageBox::Yes,
         {"Restore the list from last time? 3 files, 2 not converted yet."},
         [](const AppFolder& f) {
             return std::vector<std::string>{f.A, f.C};
         },
         {"These files no longer exist and were left out of the list:\n"},
         ""},
        {"closed by a clean end",
         [](AppFolder& f) {
             TSavedList closed = f.MidBatch();
             closed.Closed = true;
             f.Put("sources-7.json", closed);
         },
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         ""},
        {"damaged",
         [](AppFolder& f) {
             std::string text = SourceListBytes(f.MidBatch()).toStdString();
             text.replace(text.find("\"rows\""), 6, "\"rows\" ]");
             WriteBytes(f.Folder.File("sources-7.json"), text);
         },
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         "Saved source list ignored (it is damaged"},
        {"cut short",
         [](AppFolder& f) {
             const std::string whole = SourceListBytes(f.MidBatch()).toStdString();
             WriteBytes(f.Folder.File("sources-7.json"), whole.substr(0, whole.size() - 40));
         },
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         "Saved source list ignored (it is cut short)"},
        {"written by a later version",
         [](AppFolder& f) {
             std::string text = SourceListBytes(f.MidBatch()).toStdString();
             text.replace(text.find("\"version\": 1"), 12, "\"version\": 2");
             WriteBytes(f.Folder.File("sources-7.json"), text);
         },
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         "Saved source list ignored (it was written by another version (format 2))"},
        {"a folder in its place",
         [](AppFolder& f) { fs::create_directory(f.Folder.File("sources-7.json")); },
         QMessageBox::Yes,
         {},
         [](const AppFolder&) { return std::vector<std::string>{}; },
         {},
         "Saved source list ignored (it is a folder)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFolder folder;
        c.before(folder);
        Start start(c.answer);
        EXPECT_EQ(start.Questions(), c.questions);
        for (const SeenBox& box : start.Seen)
            if (box.Text.rfind("Restore the list", 0) == 0) {
                EXPECT_EQ(box.Title, "Vantorel");
                EXPECT_EQ(box.Buttons,
                          (std::vector<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
            }
        std::vector<std::string> others;
        for (const SeenBox& box : start.Seen)
            if (box.Text.rfind("Restore the list", 0) != 0) others.push_back(box.Text);
        ASSERT_EQ(others.size(), c.otherBoxes.size());
        for (size_t i = 0; i < others.size(); ++i) {
            EXPECT_EQ(others[i].rfind(c.otherBoxes[i], 0), 0u) << others[i];
            EXPECT_NE(others[i].find(folder.B), std::string::npos) << "the vanished file is named";
        }
        EXPECT_EQ(Paths(start.List()), c.rows(folder));
        const std::vector<std::string> logged = LinesWith(folder.Log(), "source list");
        if (c.logLine.empty()) {
            EXPECT_TRUE(logged.empty()) << logged.front();
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find(c.logLine), std::string::npos) << logged[0];
        }
        // The next start asks nothing more: the old list was answered, or is of no use.
        start.CloseWindow();
        Start again(QMessageBox::Yes);
        EXPECT_TRUE(again.Questions().empty());
        again.CloseWindow();
    }
}

TEST(SourceListRecovery, RestoredRowsKeepTheirCutsAndMarks) {
    AppFolder folder;
    folder.Put("sources-7.json", folder.MidBatch());
    Start start(QMessageBox::Yes);
    ASSERT_EQ(start.List()->RowCount(), 3);
    const TSavedList saved = folder.MidBatch();
    for (int i = 0; i < 3; ++i)
        for (int column = 0; column < TSourceTreeList::ColumnCount; ++column)
            EXPECT_EQ(start.List()->Row(i)->text(column), saved.Rows[size_t(i)].Cells[size_t(column)]);
    EXPECT_TRUE(TSourceTreeList::HasMark(start.List()->Row(0)));
    EXPECT_EQ(TSourceTreeList::MarkOf(start.List()->Row(0)), TFileOutcome::Done);
    EXPECT_EQ(TSourceTreeList::MarkText(start.List()->Row(0)), QStringLiteral("Converted."));
    EXPECT_FALSE(TSourceTreeList::HasMark(start.List()->Row(1)));
    EXPECT_EQ(CustomProc->GetCutSeconds(folder.B), 85);
    // The restored rows are this run's list now, on the disk before the old file went.
    const std::string own = start.Form->SourceKeeper->Path();
    EXPECT_EQ(ListFiles(folder.Folder.Path()).size(), 2u) << "this run's list and its lock, nothing else";
    const TSavedListRead read = ReadSourceListFile(own);
    ASSERT_TRUE(read.List) << read.Problem;
    EXPECT_EQ(read.List->Rows.size(), 3u);
    EXPECT_FALSE(read.List->Closed);
    start.CloseWindow();
}

TEST(SourceListRecovery, EveryChangeReachesTheDiskAndAKillLosesNone) {
    AppFolder folder;
    Start first(QMessageBox::Yes);
    TSourceTreeList* list = first.List();
    std::string own = first.Form->SourceKeeper->Path();
    // What the disk holds once it shows the change (the program writes it within a moment; a busy machine
    // may take longer), or after a generous wait what it holds then.
    auto savedWhen = [&](const std::function<bool(const TSavedList&)>& changed) {
        TSavedList last;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            Settle(50);
            const TSavedListRead read = ReadSourceListFile(own);
            if (!read.List) continue;
            last = *read.List;
            if (changed(last)) break;
        }
        return last;
    };
    auto rows = [](size_t n) { return [n](const TSavedList& list) { return list.Rows.size() == n; }; };
    for (const std::string& path : {folder.A, folder.B, folder.C})
        AddRow(list, path);
    EXPECT_EQ(savedWhen(rows(3)).Rows.size(), 3u) << "rows added";

    list->Row(1)->setSelected(true);
    CommonLib->SetSelectedStart(list, 5);
    CommonLib->SetSelectedEnd(list, 65);
    TSavedList now = savedWhen([](const TSavedList& list) {
        return list.Rows.size() == 3 && list.Rows[1].Cells[6] == QStringLiteral("00:01:00");
    });
    ASSERT_EQ(now.Rows.size(), 3u);
    EXPECT_EQ(now.Rows[1].Cells[4], QStringLiteral("00:00:05")) << "a cut set";
    EXPECT_EQ(now.Rows[1].Cells[6], QStringLiteral("00:01:00"));

    BeginBatchReport(list);
    ReportFileEnd(list, TFileResult{folder.A, TFileOutcome::Done, ""});
    now =
        savedWhen([](const TSavedList& list) { return !list.Rows.empty() && !list.Rows[0].Mark.isEmpty(); });
    EXPECT_EQ(now.Rows[0].Mark, QStringLiteral("done")) << "a file's outcome";
    EXPECT_EQ(RowsNotConverted(now), 2);

    list->clearSelection();
    list->Row(2)->setSelected(true);
    CommonLib->RemoveSelectedRows(list);
    EXPECT_EQ(savedWhen(rows(2)).Rows.size(), 2u) << "a row removed";

    // Killed here: the next start offers exactly this list.
    first.Kill();
    Start second(QMessageBox::Yes);
    EXPECT_EQ(second.Questions(),
              std::vector<std::string>{"Restore the list from last time? 2 files, 1 not converted yet."});
    EXPECT_EQ(Paths(second.List()), (std::vector<std::string>{folder.A, folder.B}));
    EXPECT_EQ(TSourceTreeList::Cell(second.List()->Row(1), TSourceTreeList::colStartTime), "00:00:05");

    // Cleared, then closed as the user closes it: the next start asks nothing and starts empty.
    own = second.Form->SourceKeeper->Path();
    CommonLib->ClearRows(second.List());
    EXPECT_TRUE(savedWhen(rows(0)).Rows.empty()) << "the list cleared";
    second.CloseWindow();
    Start third(QMessageBox::Yes);
    EXPECT_TRUE(third.Questions().empty());
    EXPECT_EQ(third.List()->RowCount(), 0);
    third.CloseWindow();
}

TEST(SourceListRecovery, ASecondCopyNeverTakesTheRunningCopysList) {
    AppFolder folder;
    // A copy killed earlier, and a copy running now with a list of its own.
    TSavedList dead = folder.MidBatch();
    dead.Rows.pop_back();
    folder.Put("sources-7.json", dead);
    Start running(QMessageBox::No);
    ASSERT_EQ(running.Questions().size(), 1u);
    AddRow(running.List(), folder.C);
    running.Form->SourceKeeper->SaveNow();

    // The dead copy's list was answered No by the running one; a new dead one appears.
    folder.Put("sources-8.json", dead);
    {
        // A second window in this process stands for a second copy: its lock is a lock of its own.
        KeepingSwitch keeping;
        ModalAnswerer<> answerer({QMessageBox::Yes});
        TFrmMainForm second;
        second.show();
        SettleStartUp(second, answerer);
        ASSERT_EQ(answerer.Seen.size(), 1u);
        EXPECT_EQ(answerer.Seen[0].Text, "Restore the list from last time? 2 files, 1 not converted yet.");
        EXPECT_EQ(Paths(second.dxTreeSourceFileInfo), (std::vector<std::string>{folder.A, folder.B}));
        EXPECT_NE(second.SourceKeeper->Path(), running.Form->SourceKeeper->Path());
        second.close();
    }
    // The running copy's list is as it was.
    const TSavedListRead read = ReadSourceListFile(running.Form->SourceKeeper->Path());
    ASSERT_TRUE(read.List) << read.Problem;
    ASSERT_EQ(read.List->Rows.size(), 1u);
    EXPECT_EQ(read.List->Rows[0].Cells[1].toStdString(), folder.C);
    running.CloseWindow();
}

TEST(SourceListRecovery, ABatchEndingWithThePowerOffIsACleanEnd) {
    AppFolder folder;
    Start start(QMessageBox::Yes);
    AddRow(start.List(), folder.A);
    const std::string own = start.Form->SourceKeeper->Path();
    const int powerOffs = engine_test::Desktop().PowerOffs;
    // The machine goes down right after: the list is closed before it is asked to.
    CommonLib->ShutdownComputer();
    EXPECT_EQ(engine_test::Desktop().PowerOffs, powerOffs + 1);
    const TSavedListRead read = ReadSourceListFile(own);
    ASSERT_TRUE(read.List) << read.Problem;
    EXPECT_TRUE(read.List->Closed);
    EXPECT_EQ(read.List->Rows.size(), 1u);
    start.Kill();
    Start next(QMessageBox::Yes);
    EXPECT_TRUE(next.Questions().empty());
    next.CloseWindow();
}

// A restored row is measured as Add Files measures a file: its size and length are the file's now, a cut
// that does not fit is clamped, a file that is no video is left out, a file listed twice is shown once, and
// the one message names each of them.
TEST(SourceListRecovery, RestoredRowsAreMeasuredAgainstTheirFiles) {
    AppFolder folder;
    const std::string two = folder.Folder.File("two.mp4"), zeros = folder.Folder.File("zeros.mp4");
    fs::copy_file(fixtures::Clip("recovery2.mp4", 2), two);
    // Twenty gigabytes that hold nothing, made without writing them.
    { std::ofstream(zeros, std::ios::binary); }
    fs::resize_file(zeros, 20ull << 30);
    TSavedList saved = folder.MidBatch();
    auto row = [](const std::string& path, const char* size, const char* length, const char* start,
                  const char* end) {
        TSavedRow r;
        r.Cells = {
            QStringLiteral("True"),
            QString::fromStdString(path),
            QString::fromLatin1(size),
            QString::fromLatin1(length),
            QString::fromLatin1(start),
            QString::fromLatin1(end),
            QString::fromStdString(SecondsToTimeText(TimeTextToSeconds(end) - TimeTextToSeconds(start)))};
        return r;
    };
    saved.Rows.push_back(row(two, "1 MB", "99:00:00", "50:00:00", "99:00:00"));
    saved.Rows.push_back(row(zeros, "1 MB", "00:00:02", "00:00:00", "00:00:02"));
    // The first file once more, and a 90 second file listed as shorter and untrimmed: its end follows the
    // file.
    saved.Rows.push_back(saved.Rows[0]);
    saved.Rows[2] = row(folder.C, "1 KB", "00:00:20", "00:00:00", "00:00:20");
    folder.Put("sources-7.json", saved);

    Start start(QMessageBox::Yes);
    EXPECT_EQ(Paths(start.List()), (std::vector<std::string>{folder.A, folder.B, folder.C, two}));
    const auto cells = [&](int i) {
        std::vector<std::string> texts;
        for (int column = 2; column < TSourceTreeList::ColumnCount; ++column)
            texts.push_back(TSourceTreeList::Cell(start.List()->Row(i), column));
        return texts;
    };
    const std::string sizeOfC = SizeToText(int64_t(fs::file_size(folder.C)));
    EXPECT_EQ(cells(2), (std::vector<std::string>{sizeOfC, "00:01:30", "00:00:00", "00:01:30", "00:01:30"}));
    const std::string sizeOfTwo = SizeToText(int64_t(fs::file_size(two)));
    EXPECT_EQ(cells(3),
              (std::vector<std::string>{sizeOfTwo, "00:00:02", "00:00:00", "00:00:02", "00:00:02"}));
    // The row keeps the file's exact length, which an untrimmed conversion runs to.
    EXPECT_GT(start.List()->DurationMs(3), 1900);
    EXPECT_LT(start.List()->DurationMs(3), 2600);

    std::vector<std::string> others;
    for (const SeenBox& box : start.Seen)
        if (box.Text.rfind("Restore the list", 0) != 0) others.push_back(box.Text);
    ASSERT_EQ(others.size(), 1u) << "one message names them all";
    const std::string& text = others[0];
    for (const std::string& part :
         {"These files cannot be converted and were left out of the list:\n" + zeros +
              " (cannot be read as a video, or lasts less than a second)",
          "These files have changed since the list was kept, and their rows were made to fit them:\n" +
              folder.C + " (it lasts 00:01:30, not 00:00:20 as listed)\n" + two +
              " (it lasts 00:00:02, not 99:00:00 as listed; the part to convert is now the whole file)",
          "These files were listed already and are shown once:\n" + folder.A})
        EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << text;
    start.CloseWindow();
}
