// The main window from the keyboard: every control in the order the eye reads it, the shortcuts a
// desktop user expects, and tooltips that name them.
#include "Unit_Convert.h"

#include "PreviewPlayer.h"
#include "PreviewState.h"
#include "RzBmpButton.h"
#include "SourceTreeList.h"
#include "TrimBar.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QShortcut>

void TFrmMainForm::CreateKeyboard() {
    // Header, then the preview on the left, the settings on the right, and the list with its buttons.
    const QList<QWidget*> order = {btnWindowMinimize,
                                   btnWindowClose,
                                   btnHomePage,
                                   btnEMail,
                                   btnHelp,
                                   btnAbout,
                                   Panel1->Splitter1,
                                   Panel1->Splitter2,
                                   btnPlay,
                                   btnPause,
                                   RzBmpButton1,
                                   cbbOutputFiletype,
                                   cbbProfile,
                                   edtOutputFolder,
                                   btnSelectOutputFolder,
                                   chkShutdown,
                                   btnOptions,
                                   chkShowOutputDirectory,
                                   dxTreeSourceFileInfo,
                                   btnOpenFile,
                                   btnRemoveFile,
                                   btnClearFile,
                                   btnConvert};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    const auto shortcut = [this](const QKeySequence& keys, void (TFrmMainForm::*handler)()) {
        auto* action = new QShortcut(keys, this);
        action->setContext(Qt::WindowShortcut);
        connect(action, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &TFrmMainForm::btnOpenFileClick);
    // In the list Delete is the list's own key; elsewhere in the window it removes the selected rows too.
    shortcut(QKeySequence(Qt::Key_Delete), &TFrmMainForm::btnRemoveFileClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &TFrmMainForm::btnConvertClick);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), &TFrmMainForm::btnConvertClick);
    shortcut(QKeySequence(Qt::Key_F1), &TFrmMainForm::ActSysHelpExecute);
    // The cut's start and end where the preview plays, as in the editors users know (typing in the
    // folder field is not taken: a line edit keeps its letters).
    for (int handle : {1, 2}) {
        auto* action = new QShortcut(QKeySequence(handle == 1 ? Qt::Key_I : Qt::Key_O), this);
        action->setContext(Qt::WindowShortcut);
        connect(action, &QShortcut::activated, this, [this, handle] { SetTrimAtPlayingPosition(handle); });
    }
    connect(dxTreeSourceFileInfo, &TSourceTreeList::PlayKeyPressed, this, [this](int key) {
        if (key == Qt::Key_Space)
            SpaceInList();
        else
            PlaySelectedRows();
    });

    btnOpenFile->setToolTip(QStringLiteral("Add files (Ctrl+O)"));
    btnRemoveFile->setToolTip(QStringLiteral("Remove the selected files (Delete)"));
    btnClearFile->setToolTip(QStringLiteral("Clear the list"));
    btnConvert->setToolTip(QStringLiteral("Convert (Ctrl+Return)"));
    btnHelp->setToolTip(QStringLiteral("Help (F1)"));
    btnPlay->setToolTip(QStringLiteral("Play (Space or Enter in the list)"));
    btnPause->setToolTip(QStringLiteral("Pause (Space in the list)"));
}

void TFrmMainForm::SpaceInList() {
    QTreeWidgetItem* framed = dxTreeSourceFileInfo->FocusedRow();
    if (framed && !framed->isSelected()) return framed->setSelected(true);
    PlayOrPausePreview();
}

void TFrmMainForm::PlayOrPausePreview() {
    if (Preview->PlayingFile.empty()) return btnPlayClick();
    if (Preview->IsPlaying)
        Preview->PauseVideo();
    else
        Preview->PlayVideo();
}

void TFrmMainForm::PlaySelectedRows() {
    // Enter acts on the row it stands on, as a double-click does.
    QTreeWidgetItem* framed = dxTreeSourceFileInfo->FocusedRow();
    if (framed && !framed->isSelected())
        dxTreeSourceFileInfo->setCurrentItem(framed, TSourceTreeList::colFileName,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    actDxTreeListOnClickExecute();
    for (QTreeWidgetItem* row : dxTreeSourceFileInfo->SelectedRows()) {
        const std::string path = TSourceTreeList::Cell(row, TSourceTreeList::colFileName);
        if (path != Preview->PlayingFile) {
            Preview->OpenAndPlay(path);
            TrimDuration =
                CommonLib->TimeTextToSecondsLenient(TSourceTreeList::Cell(row, TSourceTreeList::colDuration));
        } else if (!Preview->IsPlaying) {
            Preview->PlayVideo();
        }
    }
}

void TFrmMainForm::SetTrimAtPlayingPosition(int handle) {
    // Nothing plays, or no row has been taken into the bar: there is no position to mark.
    if (Preview->PlayingFile.empty() || TrimDuration <= 0 || !Panel1->HoldsPart()) return;
    Panel1->DragHandleToSeconds(handle, Preview->PositionSeconds());
}

void TFrmMainForm::FocusWhereWorkBegins() {
    if (dxTreeSourceFileInfo->RowCount() == 0) return btnOpenFile->setFocus(Qt::OtherFocusReason);
    // The frame shows where the keyboard is: on the first row, until the keys move it.
    if (!dxTreeSourceFileInfo->FocusedRow())
        dxTreeSourceFileInfo->SetFocusedRow(dxTreeSourceFileInfo->Row(0));
    dxTreeSourceFileInfo->setFocus(Qt::OtherFocusReason);
}

void TFrmMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Disabling the window took the focus away; left alone it would come back on the first button.
    if (event->type() == QEvent::EnabledChange && isEnabled()) FocusWhereWorkBegins();
}
