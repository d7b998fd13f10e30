// The source list: adding files (dialog, drop), probing, removing, and the cut cells of the rows.
#include "SourceFixtures.h"

#include "MediaProbe.h"
#include "OpenDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>
#include <sys/stat.h>

using namespace fixtures;

namespace {

// Every unreadable file is expected to bring up one box with exactly this text.
const char* const ReadingError = "Files reading error! Please check your files.";

// File-name cells of all rows, top to bottom, for comparing whole lists in one expectation.
std::vector<std::string> FileNames(const TSourceTreeList* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->RowCount(); ++i)
        names.push_back(TSourceTreeList::Cell(list->Row(i), TSourceTreeList::colFileName));
    return names;
}

// File names of the selected rows, in the order SelectedRows gives them.
std::vector<std::string> SelectedNames(const TSourceTreeList* list) {
    std::vector<std::string> names;
    for (QTreeWidgetItem* row : list->SelectedRows())
        names.push_back(TSourceTreeList::Cell(row, TSourceTreeList::colFileName));
    return names;
}

// Enters and drops; true when the target took the drop.
bool DragAndDrop(QWidget* target, const QMimeData& data, Qt::DropAction action) {
    // The drop is sent only after an accepted enter, as a real drag would stop at a refused enter;
    // the point is simply one inside the target.
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, action, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, action, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void DropFiles(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // A copy drop of files must be taken by the target.
    EXPECT_TRUE(DragAndDrop(target, data, Qt::CopyAction));
}

} // namespace

class SourceListTest : public SourceWindowTest {};

TEST_F(SourceListTest, TakesOnlyAcceptedExtensionsInAnyLetterCaseWithoutAWord) {
    const std::string video = Clip("ext-base.mp4", 2);
    // A folder with a dot in its name, so "dotted.d/inside" has a dot only in the folder part.
    QDir(MediaFolder().path()).mkpath(QStringLiteral("dotted.d"));
    struct Case {
        std::string name;
        int rows;
    } cases[] = {
        {"upper.AVI", 1},    {"mixed.Mp4", 1},       {"plain.mov", 1}, {"clip.mkv", 0},
        {"no-extension", 0}, {"dotted.d/inside", 0}, {"trailing.", 0},
    };
    // Only the file name's own ending counts, in any letter case: a dot in the folder, a trailing
    // dot or no dot gives no row, and .mkv gives none either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List->clear();
        ModalAnswerer<QMessageBox> boxes;
        CommonLib->AddSourceFiles(List, {CopyAs(video, c.name)});
        EXPECT_EQ(List->RowCount(), c.rows);
        // Refused kinds are skipped silently, with no box.
        EXPECT_TRUE(boxes.Seen.empty());
    }
}

TEST_F(SourceListTest, SkipsPathsAlreadyListedByExactText) {
    ASSERT_TRUE(QDir(MediaFolder().path()).mkpath(QStringLiteral("dup")));
    const std::string first = Clip("dup/a.mp4", 2);
    // Its name differs from the first only in letter case.
    const std::string upper = CopyAs(first, "dup/A.mp4");

    // Repeats within one call, and in a later call, give a single row.
    CommonLib->AddSourceFiles(List, {first, first});
    EXPECT_EQ(FileNames(List), std::vector<std::string>{first});
    CommonLib->AddSourceFiles(List, {first});
    EXPECT_EQ(List->RowCount(), 1);
    // Another spelling is another row, even where it names the same file.
    const std::string sameFileOtherText = MediaFolder().path().toStdString() + "/dup/./a.mp4";
    CommonLib->AddSourceFiles(List, {upper, sameFileOtherText});
    EXPECT_EQ(FileNames(List), (std::vector<std::string>{first, upper, sameFileOtherText}));
}

// Five of the six cannot be used: too short, text, no decoder, missing, and cut to 2000 bytes.
TEST_F(SourceListTest, WarnsOnceForEveryFileThatCannotBeReadAndAddsTheRest) {
    const std::string half = Clip("half.mp4", 0.5, false);
    const std::string text = WriteFile("notes.avi", "not a video at all\n");
    const std::string noDecoder = UndecodableVideoAvi("nodecoder.avi", false);
    const std::string missing = MediaPath("gone.mp4");
    const std::string good = Clip("good.mp4", 2);
    const std::string cut = WriteFile("cut-short.mp4", ReadAll(good).substr(0, 2000));

    ModalAnswerer<QMessageBox> boxes;
    CommonLib->AddSourceFiles(List, {half, text, good, noDecoder, missing, cut});
    // One box per failing file, the missing one included, while the good file is still added.
    EXPECT_EQ(boxes.Seen.Texts(), std::vector<std::string>(5, ReadingError));
    EXPECT_EQ(FileNames(List), std::vector<std::string>{good});
}

TEST_F(SourceListTest, ANewRowCoversTheWholeFile) {
    // 90 seconds in exactly 1.5 MB: the container ignores the zero bytes after its boxes.
    std::string bytes = ReadAll(Clip("ninety-base.mp4", 90, false));
    // 1572864 is 1.5 × 1048576, so padding the clip up to it makes the size cell read 1.5 MB.
    ASSERT_LT(bytes.size(), 1572864u);
    bytes.resize(1572864, '\0');
    const std::string path = WriteFile("ninety.mp4", bytes);
    // A selected, focused row that is already there, to check that adding does not move either.
    AddRow("/elsewhere/selected.avi");
    List->Row(0)->setSelected(true);
    List->SetFocusedRow(List->Row(0));

    CommonLib->AddSourceFiles(List, {path});
    ASSERT_EQ(List->RowCount(), 2);
    // A new row is checked, starts at 00:00:00 and ends at its full length, so the cut equals the
    // whole 90 seconds.
    const std::vector<std::string> expected = {"True",     path,       "1.5 MB",  "00:01:30",
                                               "00:00:00", "00:01:30", "00:01:30"};
    for (int column = 0; column < TSourceTreeList::ColumnCount; ++column)
        EXPECT_EQ(CellOf(1, column), expected[size_t(column)]) << "column " << column;
    // Adding leaves the selection and the focus where they were.
    EXPECT_EQ(SelectedNames(List), std::vector<std::string>{"/elsewhere/selected.avi"});
    EXPECT_EQ(List->FocusedRow(), List->Row(0));
}

TEST_F(SourceListTest, ProbeReadsWholeSecondsAndRefusesWhatIsNotAPlainFile) {
    TMediaProbe probe;
    // 2.5 seconds reads as 2: the fraction is dropped, not rounded.
    EXPECT_EQ(CommonLib->ProbeDuration(Clip("probe-2500.mp4", 2.5), probe), 2);
    EXPECT_EQ(CommonLib->ProbeDuration(MediaFolder().path().toStdString(), probe), 0);
    // A named pipe would block an open for ever.
    const std::string fifo = MediaPath("pipe.avi");
    // mkfifo fails when the name exists, so any earlier file is removed first.
    QFile::remove(QString::fromStdString(fifo));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CommonLib->ProbeDuration(fifo, probe), 0);
}

TEST_F(SourceListTest, RemoveMovesTheFocusToTheRowAboveTheFocusedOne) {
    // For example, the first case focuses r3 and selects r3 and r4; both go, so focus and
    // selection move to r2, the row above. When that row is removed too, or there is none, no row
    // is focused.
    struct Case {
        const char* what;
        int focused;
        std::vector<int> selected;
        std::vector<std::string> left;
        const char* focusAfter; // nullptr: no row focused
        std::vector<std::string> selectedAfter;
    } cases[] = {
        {"focus inside the selection", 2, {2, 3}, {"r1", "r2", "r5"}, "r2", {"r2"}},
        {"first row", 0, {0}, {"r2", "r3", "r4", "r5"}, nullptr, {}},
        {"focus outside the selection", 4, {1, 2}, {"r1", "r4", "r5"}, "r4", {"r4"}},
        {"row above is removed too", 3, {2, 3}, {"r1", "r2", "r5"}, nullptr, {}},
        {"focused row kept, not above", 0, {3}, {"r1", "r2", "r3", "r5"}, "r1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List->clear();
        for (const char* name : {"r1", "r2", "r3", "r4", "r5"})
            AddRow(name);
        List->SetFocusedRow(List->Row(c.focused));
        for (int index : c.selected)
            List->Row(index)->setSelected(true);

        CommonLib->RemoveSelectedRows(List);
        EXPECT_EQ(FileNames(List), c.left);
        QTreeWidgetItem* focused = List->FocusedRow();
        if (c.focusAfter) {
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(TSourceTreeList::Cell(focused, TSourceTreeList::colFileName), c.focusAfter);
        } else {
            EXPECT_EQ(focused, nullptr);
        }
        EXPECT_EQ(SelectedNames(List), c.selectedAfter);
    }
}

TEST_F(SourceListTest, RemovingOrClearingStopsThePreviewEvenWithNothingSelected) {
    const std::string video = Clip("stop-on-remove.mp4", 5);
    AddRow(video, "00:00:05");
    struct Case {
        const char* what;
        std::function<void()> act;
        int rowsLeft;
        bool stops;
    } cases[] = {
        {"Delete key without a selection", [&] { QTest::keyClick(List, Qt::Key_Delete); }, 1, true},
        {"rows dragged back onto the grid", [&] { Form->dxTreeSourceFileInfoEndDrag(true); }, 1, false},
        {"Clear", [&] { Form->btnClearFileClick(); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Playback starts again in every case, so each action is judged on its own.
        Form->Preview->OpenAndPlay(video);
        ASSERT_EQ(Form->Preview->PlayingFile, video);
        c.act();
        EXPECT_EQ(List->RowCount(), c.rowsLeft);
        // An empty playing file, a stopped player and a visible logo must all agree with whether
        // the case stops.
        EXPECT_EQ(Form->Preview->PlayingFile.empty(), c.stops);
        EXPECT_EQ(!Form->Preview->IsPlaying, c.stops);
        EXPECT_EQ(Form->panLogo->isVisibleTo(Form.get()), c.stops);
        // Stopped after each case, so none carries playback into the next.
        Form->Preview->StopVideo();
    }
}

TEST_F(SourceListTest, RowsDraggedOutOfTheGridAreRemoved) {
    for (const char* name : {"a", "b", "c"})
        AddRow(name);
    List->Row(1)->setSelected(true);
    // True, a drop back onto the grid, keeps every row; false, a drop outside, removes the
    // selected row.
    Form->dxTreeSourceFileInfoEndDrag(true);
    EXPECT_EQ(List->RowCount(), 3);
    Form->dxTreeSourceFileInfoEndDrag(false);
    EXPECT_EQ(FileNames(List), (std::vector<std::string>{"a", "c"}));
}

TEST_F(SourceListTest, RowsDroppedBackOnTheGridStayWhereTheyWere) {
    for (const char* name : {"a", "b", "c"})
        AddRow(name);
    QMimeData data;
    // An empty payload of the rows type is enough, since only its type is looked at.
    data.setData(QString::fromLatin1(TSourceTreeList::RowsMimeType), QByteArray());
    EXPECT_TRUE(DragAndDrop(List->viewport(), data, Qt::MoveAction));
    // Elsewhere on the window rows are not taken, so the drag ends unaccepted.
    EXPECT_FALSE(DragAndDrop(Form->pnlMediaView, data, Qt::MoveAction));
    EXPECT_EQ(FileNames(List), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SourceListTest, NoCellEverOpensAnEditor) {
    AddRow("/v/a.avi");
    Form->show();
    QTreeWidgetItem* row = List->Row(0);
    // From the second column on, an editor is asked for in three ways: directly, by double click
    // and by F2.
    for (int column = 1; column < TSourceTreeList::ColumnCount; ++column) {
        List->editItem(row, column);
        const QRect cell = List->visualItemRect(row);
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(List->columnViewportPosition(column) + 3, cell.center().y()));
        QTest::keyClick(List, Qt::Key_F2);
    }
    // No line editor may exist under the list after any of these attempts.
    EXPECT_EQ(List->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colFileName), "/v/a.avi");
}

TEST_F(SourceListTest, StartAndEndWriteTheSelectedRowsAndNeverPassEachOther) {
    AddRow("/v/a.avi", "00:02:00", "00:00:10");
    AddRow("/v/b.avi", "00:02:00", "00:00:10");
    List->Row(0)->setSelected(true);

    // With the start at 10, an end of 30 gives a cut of 20.
    CommonLib->SetSelectedEnd(List, 30);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:30");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), "00:00:20");
    // A start moved onto or past the end stops a second before it.
    CommonLib->SetSelectedStart(List, 40);
    // 40 lies past the end of 30, so the start stops at 29 and the cut becomes 1.
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:29");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), "00:00:01");
    // The stored cut length agrees with the cell.
    EXPECT_EQ(CustomProc->GetCutSeconds("/v/a.avi"), 1);
    // The unselected row is untouched.
    EXPECT_EQ(CellOf(1, TSourceTreeList::colEndTime), "00:02:00");
    EXPECT_EQ(CellOf(1, TSourceTreeList::colCutTime), "00:02:00");
}

TEST_F(SourceListTest, RowsOfDifferentLengthsSetAtOnceEachStayWithinTheirOwnLength) {
    AddRow("/v/short.avi", "00:00:05");
    AddRow("/v/long.avi", "00:00:30");
    for (int i = 0; i < 2; ++i)
        List->Row(i)->setSelected(true);

    // The short row is 5 seconds long, so a start of 23 stops at 4, a second before its end, and
    // its cut is 1; the long row takes 23 and cuts 30 − 23 = 7.
    CommonLib->SetSelectedStart(List, 23);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:04");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:05");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), "00:00:01");
    EXPECT_EQ(CellOf(1, TSourceTreeList::colStartTime), "00:00:23");
    EXPECT_EQ(CellOf(1, TSourceTreeList::colCutTime), "00:00:07");

    CommonLib->SetSelectedEnd(List, 28);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:05");
    EXPECT_EQ(CellOf(1, TSourceTreeList::colEndTime), "00:00:28");
    // An end of 0 lies before the long row's start of 23, so it stops a second after it, at 24;
    // the short row keeps its end of 5.
    CommonLib->SetSelectedEnd(List, 0);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:05");
    EXPECT_EQ(CellOf(1, TSourceTreeList::colEndTime), "00:00:24");
    for (const char* file : {"/v/short.avi", "/v/long.avi"})
        EXPECT_GT(CustomProc->GetCutSeconds(file), 0) << file;
}

TEST_F(SourceListTest, CutLengthOfARowHeedsLetterCaseAndEachRowShowsItsOwn) {
    AddRow("/v/Clip.avi", "00:02:00", "00:00:10", "00:01:00");
    // The start at 10 and the end at 60 give a cut of 50.
    EXPECT_EQ(CustomProc->GetCutSeconds("/v/Clip.avi"), 50);
    // Another spelling is another file.
    EXPECT_EQ(CustomProc->GetCutSeconds("/V/CLIP.AVI"), 0);
    EXPECT_EQ(CustomProc->GetCutSeconds("/v/other.avi"), 0);
    // Two files whose names differ only in case: each row's cut comes from its own start and end.
    AddRow("/v/clip.avi", "00:02:00", "00:00:00", "00:01:40");
    List->Row(0)->setSelected(true);
    // Only the first row is selected, so its cut becomes 60 − 20 = 40, while clip.avi keeps its
    // 100.
    CommonLib->SetSelectedStart(List, 20);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), "00:00:40");
    EXPECT_EQ(CustomProc->GetCutSeconds("/v/Clip.avi"), 40);
    EXPECT_EQ(CustomProc->GetCutSeconds("/v/clip.avi"), 100);
}

TEST_F(SourceListTest, FilesDroppedOnTheWindowAreAddedInDropOrderWithTheirWholePaths) {
    // 120 + 1 + 120 characters of folder, so the full path passes 254 characters and must still be
    // added whole.
    const std::string longFolder = std::string(120, 'd') + "/" + std::string(120, 'e');
    ASSERT_TRUE(QDir(MediaFolder().path()).mkpath(QString::fromStdString(longFolder)));
    const std::string base = Clip("drop-base.mp4", 2);
    const std::string second = CopyAs(base, "drop-second.mp4");
    const std::string deep = CopyAs(base, longFolder + "/deep-clip.mp4");
    ASSERT_GT(deep.size(), 254u);
    const std::string first = CopyAs(base, "drop-first.avi");

    // The https link is skipped, and the local files keep the order they were dropped in.
    DropFiles(Form.get(), {QUrl::fromLocalFile(QString::fromStdString(second)),
                           QUrl(QStringLiteral("https://host.invalid/remote.avi")),
                           QUrl::fromLocalFile(QString::fromStdString(deep)),
                           QUrl::fromLocalFile(QString::fromStdString(first))});
    EXPECT_EQ(FileNames(List), (std::vector<std::string>{second, deep, first}));

    // Over the grid the files are added the same way.
    const std::string third = CopyAs(base, "drop-third.mp4");
    DropFiles(List->viewport(), {QUrl::fromLocalFile(QString::fromStdString(third))});
    EXPECT_EQ(FileNames(List).back(), third);
}

TEST_F(SourceListTest, OpenDialogAddsThePickedFilesOnceAndRemembersThePick) {
    const std::string base = Clip("dialog-base.mp4", 2);
    const std::string a = CopyAs(base, "pick-a.mp4");
    const std::string b = CopyAs(base, "pick-b.avi");
    TOpenDialog& dialog = *Form->dlgOpenSourceFile;

    auto answer = [](const QString& selection, bool accept) {
        // Scheduled with a zero delay, so it runs inside the dialog's modal loop once the dialog
        // is up.
        QTimer::singleShot(0, [selection, accept] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFiles);
            EXPECT_EQ(shown->nameFilters().first(),
                      QStringLiteral("Supported Files (*.3gp *.mp4 *.m4v *.mpeg *.3g2 "
                                     "*.mpg *.avi *.asf *.mov *.wmv *.flv *.swf *.rm "
                                     "*.rmvb *.vob)"));
            shown->selectFile(selection);
            QDialog* asDialog = shown;
            if (accept)
                asDialog->accept();
            else
                asDialog->reject();
        });
    };
    // pick-a is selected twice but listed once, and it becomes the remembered name as the first
    // pick.
    answer(QStringLiteral("\"pick-a.mp4\" \"pick-b.avi\" \"pick-a.mp4\""), true);
    const TStringList picked =
        CommonLib->ShowOpenFilesDialog(dialog, true, MediaFolder().path().toStdString());
    EXPECT_EQ(picked, (TStringList{a, b}));
    EXPECT_EQ(dialog.FileName, a);

    // A rejected dialog returns nothing and keeps the earlier remembered name.
    answer(QStringLiteral("pick-b.avi"), false);
    EXPECT_TRUE(CommonLib->ShowOpenFilesDialog(dialog, true, MediaFolder().path().toStdString()).empty());
    EXPECT_EQ(dialog.FileName, a);
}

TEST_F(SourceListTest, AddButtonStartsInTheStoredFolderAndStoresTheFolderOfThePick) {
    ASSERT_TRUE(QDir(AppFolder.path()).mkpath(QStringLiteral("Config")));
    ASSERT_TRUE(QDir(MediaFolder().path()).mkpath(QStringLiteral("start")));
    ASSERT_TRUE(QDir(MediaFolder().path()).mkpath(QStringLiteral("picked")));
    const std::string start = MediaPath("start") + "/";
    const std::string picked = CopyAs(Clip("button-base.mp4", 2), "picked/clip.mp4");
    // A file path is stored; the dialog is expected to open at its folder, start/.
    CustomProc->SaveInitialFolder(start + "anything.avi");

    QString shownFolder;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        // A separator is appended to compare with `start`, which ends with one.
        shownFolder = shown->directory().absolutePath() + "/";
        shown->selectFile(QString::fromStdString(picked));
        static_cast<QDialog*>(shown)->accept();
    });
    Form->btnOpenFileClick();
    EXPECT_EQ(shownFolder.toStdString(), start);
    EXPECT_EQ(FileNames(List), std::vector<std::string>{picked});
    // After a pick the stored folder becomes the folder of the picked file.
    EXPECT_EQ(CustomProc->ReadInitialFolder(), MediaPath("picked") + "/");

    // A cancel keeps the last pick's folder.
    QTimer::singleShot(0, [] { static_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    Form->btnOpenFileClick();
    EXPECT_EQ(CustomProc->ReadInitialFolder(), MediaPath("picked") + "/");
    EXPECT_EQ(List->RowCount(), 1);
}

TEST(SourceListPaths, RemoveDuplicatePathsKeepsTheFirstOfEachInOrder) {
    TCommonLib lib;
    struct Case {
        // An empty list stays empty; the comparison heeds letter case, and a trailing slash makes
        // a different path.
        TStringList in, out;
    } cases[] = {
        {{}, {}},
        {{"/a", "/b", "/a", "/c", "/b"}, {"/a", "/b", "/c"}},
        {{"/a", "/A", "/a/"}, {"/a", "/A", "/a/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib.RemoveDuplicatePaths(c.in), c.out);
}
