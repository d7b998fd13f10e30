// What a screen reader is given: every control named after its caption, the windows as a frame and
// dialogs, and how each row's conversion ended in its description, not only in a colour.
#include "RzBmpButton.h"
#include "SourceTreeList.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"
#include "shell_app_folder.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    if (!found) throw std::logic_error("no accessible interface");
    return found;
}

std::string NameOf(QObject* object) {
    return Accessible(object)->text(QAccessible::Name).toStdString();
}

// The labels a control is labelled by, as a screen reader finds them.
std::vector<std::string> LabelsOf(QObject* object) {
    std::vector<std::string> labels;
    for (const auto& [label, relation] : Accessible(object)->relations(QAccessible::Label))
        labels.push_back(label->text(QAccessible::Name).toStdString());
    return labels;
}

class AccessibleNames : public ::testing::Test {
  protected:
    ShellAppFolder Folder;
    TFrmMainForm Main;
    TfrmConverting Progress;
    TfrmOption Options;
};

} // namespace

TEST_F(AccessibleNames, WindowsReadAsAFrameAndDialogs) {
    EXPECT_EQ(Accessible(&Main)->role(), QAccessible::Window);
    EXPECT_EQ(Accessible(&Progress)->role(), QAccessible::Dialog);
    EXPECT_EQ(Accessible(&Options)->role(), QAccessible::Dialog);
    EXPECT_EQ(NameOf(&Progress), "Converting");
    // Only the windows: a plain widget inside stays what the toolkit makes of it.
    EXPECT_NE(Accessible(Main.panLogo)->role(), QAccessible::Window);
}

TEST_F(AccessibleNames, EveryControlIsNamedAfterItsCaptionOrWhatItShows) {
    const std::vector<std::pair<QWidget*, const char*>> cases = {
        {Main.edtOutputFolder, "Output Folder:"},
        {Main.dxTreeSourceFileInfo, "Source files"},
        {Main.pnlMediaView, "Preview"},
        {Main.pbPlayState, "Playback progress"},
        // Named as the picture reads, though the button's text stays "Add".
        {Main.btnOpenFile, "Add Files"},
        {Main.btnConvert, "Convert"},
        {Main.btnSelectOutputFolder, "Select output folder"},
        {Progress.pbTotal, "Total File:"},
        {Progress.ProgressBar1, "Current File:"},
        {Progress.btnStop, "Stop"},
        {Options.cbbCustomProfile->lineEdit(), "Custom Profile:"},
    };
    for (const auto& [control, name] : cases)
        EXPECT_EQ(NameOf(control), name) << control->metaObject()->className();
    EXPECT_EQ(Main.btnOpenFile->text().toStdString(), "Add");
}

// A drop-down list is named and labelled by its caption and reads its choice as its value.
TEST_F(AccessibleNames, DropDownListsAreNamedByTheirCaptionsAndReadTheirChoiceAsTheirValue) {
    // Shown, the main window's lists hold their choices.
    Main.show();
    const std::vector<std::pair<QComboBox*, const char*>> cases = {
        {Main.cbbOutputFiletype, "Output FileType:"},      {Main.cbbProfile, "Profile Settings:"},
        {Options.cbbCustomProfile, "Custom Profile:"},     {Options.cbbVideoSize, "Video Size:"},
        {Options.cbbVideoBitrate, "Video Bitrate(kbps):"}, {Options.cbbFramerate, "Frame Rate(fps):"},
        {Options.cbbAspectratio, "Aspect Ratio:"},         {Options.cbbAudioBitrate, "Audio Bitrate(kbps):"},
        {Options.cbbAudioSample, "Audio Sample(khz):"},    {Options.cbbAudioVolumeGain, "Audio Volume(%):"},
        {Options.cbbAudioChannels, "Audio Channels:"},
    };
    for (const auto& [list, caption] : cases) {
        // First its caption; a box in a group is labelled by the group's title after it.
        const std::vector<std::string> labels = LabelsOf(list);
        ASSERT_FALSE(labels.empty()) << caption;
        EXPECT_EQ(labels.front(), caption);
        // The list that drops down says whose it is.
        EXPECT_EQ(NameOf(list->view()), caption);
        EXPECT_EQ(NameOf(list), caption);
        EXPECT_EQ(Accessible(list)->role(), QAccessible::ComboBox);
        EXPECT_EQ(Accessible(list)->text(QAccessible::Value), list->currentText()) << caption;
        // The lists that drop down, and the field of the one that takes typing, are its children still.
        ASSERT_GE(Accessible(list)->childCount(), 1);
        EXPECT_EQ(Accessible(list)->child(0)->object(), list->view());
    }
    EXPECT_EQ(Accessible(Main.cbbProfile)->text(QAccessible::Value).toStdString(), "Normal Quality");
    EXPECT_FALSE(Main.cbbOutputFiletype->currentText().isEmpty());
}

TEST_F(AccessibleNames, ThePreviewAndTheTrimBarArePanelsAndThePreviewsPicturesSayWhatTheyAre) {
    for (QWidget* panel : {static_cast<QWidget*>(Main.pnlMediaView), static_cast<QWidget*>(Main.Panel1)})
        EXPECT_EQ(Accessible(panel)->role(), QAccessible::Pane) << NameOf(panel);
    EXPECT_EQ(NameOf(Main.pnlMediaView), "Preview");
    EXPECT_EQ(NameOf(Main.Panel1), "Part to convert");
    // No picture or text of the preview is left without a name.
    Main.show();
    std::vector<QAccessibleInterface*> left = {Accessible(Main.pnlMediaView)};
    for (QWidget* beside : {static_cast<QWidget*>(Main.imgPlay), static_cast<QWidget*>(Main.pnlCurTime)})
        left.push_back(Accessible(beside));
    while (!left.empty()) {
        QAccessibleInterface* part = left.back();
        left.pop_back();
        if (part->role() == QAccessible::Graphic || part->role() == QAccessible::StaticText) {
            EXPECT_FALSE(part->text(QAccessible::Name).isEmpty())
                << part->object()->metaObject()->className();
        }
        for (int i = 0; i < part->childCount(); ++i)
            left.push_back(part->child(i));
    }
}

TEST_F(AccessibleNames, EachRowsHiddenCheckCellReadsAsACheckedConvertThisFile) {
    Main.show();
    TSourceTreeList* list = Main.dxTreeSourceFileInfo;
    QTreeWidgetItem* row = list->AppendRow();
    TSourceTreeList::SetCell(row, TSourceTreeList::colCheck, "True");
    TSourceTreeList::SetCell(row, TSourceTreeList::colFileName, "/v/a.mp4");
    QApplication::processEvents();
    QAccessibleInterface* cell = Accessible(list)->tableInterface()->cellAt(0, TSourceTreeList::colCheck);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), "convert this file");
    EXPECT_TRUE(cell->state().checked);
    // The cell itself keeps its text: it is what the batch reads.
    EXPECT_EQ(TSourceTreeList::Cell(row, TSourceTreeList::colCheck), "True");
}

TEST_F(AccessibleNames, EachRowDescribesHowItsConversionEnded) {
    // The reader's table holds the rows the list has laid out, as on the screen.
    Main.show();
    TSourceTreeList* list = Main.dxTreeSourceFileInfo;
    QTreeWidgetItem* done = list->AppendRow();
    TSourceTreeList::SetCell(done, TSourceTreeList::colFileName, "/v/a.mp4");
    QTreeWidgetItem* failed = list->AppendRow();
    TSourceTreeList::SetCell(failed, TSourceTreeList::colFileName, "/v/b.mp4");
    list->MarkPath("/v/a.mp4", TFileOutcome::Done, "Converted.");
    list->MarkPath("/v/b.mp4", TFileOutcome::Failed, "Failed: the file holds no video");

    QApplication::processEvents();
    QAccessibleTableInterface* table = Accessible(list)->tableInterface();
    ASSERT_NE(table, nullptr);
    // What the reader hears on any cell of the row, whichever it stands on.
    const auto description = [&](int row) {
        std::set<std::string> heard;
        for (int column = 0; column < table->columnCount(); ++column)
            if (QAccessibleInterface* cell = table->cellAt(row, column))
                heard.insert(cell->text(QAccessible::Description).toStdString());
        return heard;
    };
    using Heard = std::set<std::string>;
    EXPECT_EQ(description(0), Heard{"Converted."});
    EXPECT_EQ(description(1), Heard{"Failed: the file holds no video"});
    // A new batch clears the marks, and with them what the reader hears.
    list->ClearMarks();
    EXPECT_EQ(description(0), Heard{""});
    // A row taken out and put back (a drag, the saved list) keeps its description.
    list->MarkPath("/v/b.mp4", TFileOutcome::Stopped, "Stopped.");
    const TSourceRow values = list->RowValues(1);
    list->RemoveAllRows();
    list->AppendRowValues(values);
    QApplication::processEvents();
    // Read from the row itself, as the reader's table does for a cell it has not met yet (Qt 6.8 keeps the
    // cells it met before the rows were replaced).
    Heard kept;
    for (int column = 0; column < list->columnCount(); ++column)
        kept.insert(list->Row(0)->data(column, Qt::AccessibleDescriptionRole).toString().toStdString());
    EXPECT_EQ(kept, Heard{"Stopped."});
}
