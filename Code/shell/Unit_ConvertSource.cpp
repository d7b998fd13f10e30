// Main window handlers of the source list and the preview player.
#include "Unit_Convert.h"

#include "MediaGraph.h"
#include "OpenDialog.h"
#include "PreviewPlayer.h"
#include "PreviewState.h"
#include "PreviewView.h"
#include "SkinPictures.h"
#include "SourceTreeList.h"
#include "TrimBar.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>

#include <cstdlib>

namespace {

// Ends the player when the main window closes: it must let go of the video area's window while that
// window still exists, or the window system ends the program on its late requests.
class TPlayerCloser : public QObject {
  public:
    // Parented to the form, so the closer is deleted with it; Form is the only window whose close
    // it reacts to.
    TPlayerCloser(TFrmMainForm* form) : QObject(form), Form(form) {}

  protected:
    // Returns false in every case, so the Close event still reaches the form's own handlers; the
    // preview is shut down just before that handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Form && event->type() == QEvent::Close) Form->Preview->Shutdown();
        return false;
    }

  private:
    TFrmMainForm* Form;
};

// Keeps the order of the drop and converts each entry through TextToPath; an empty list gives an
// empty vector.
std::vector<std::string> ToPaths(const QStringList& files) {
    std::vector<std::string> paths;
    paths.reserve(size_t(files.size()));
    for (const QString& file : files)
        paths.push_back(TextToPath(file));
    return paths;
}

} // namespace

// Must run before any handler below, since they use Preview, FilterGraph, dstrckbrMainform and
// dlgOpenSourceFile without checking for null; FilterGraph and dstrckbrMainform are the player's
// own objects, read later by the tick handler.
void TFrmMainForm::CreatePreviewObjects() {
    Preview = new TPreviewPlayer(DSVideoWindowEx1, this);
    FilterGraph = Preview->FilterGraph;
    dstrckbrMainform = Preview->dstrckbrMainform;
    dlgOpenSourceFile = new TOpenDialog(this);
    dlgOpenSourceFile->Filter = SourceFileFilter;
    // Without this, Qt never calls dragEnterEvent and dropEvent for this window.
    setAcceptDrops(true);
    // Installed on the form itself, so the closer sees the form's Close before the form handles
    // it.
    installEventFilter(new TPlayerCloser(this));
    Panel1->SetHandlePictures(LoadSkinPicture(QStringLiteral("imgL")).toImage(),
                              LoadSkinPicture(QStringLiteral("imgR")).toImage());
    // Six pictures, loaded in the order the names are listed, are handed to the list as its header
    // pictures.
    QList<QPixmap> headers;
    for (const char* name :
         {"hdrFileName", "hdrFileSize", "hdrDuration", "hdrStartTime", "hdrEndTime", "hdrCutTime"})
        headers << LoadSkinPicture(QString::fromLatin1(name));
    dxTreeSourceFileInfo->SetHeaderPictures(headers);
    // A program that ends without closing the window (switching the computer off) lets go of it too.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, Preview,
                &TPreviewPlayer::Shutdown);

    // The list's key, drag, click, double-click and drop signals each reach one handler below; the
    // preview's tick, logo and reset signals drive the time display, progress bar and logo.
    connect(dxTreeSourceFileInfo, &TSourceTreeList::KeyDown, this,
            &TFrmMainForm::dxTreeSourceFileInfoKeyDown);
    connect(dxTreeSourceFileInfo, &TSourceTreeList::RowsDragEnded, this,
            &TFrmMainForm::dxTreeSourceFileInfoEndDrag);
    connect(dxTreeSourceFileInfo, &TSourceTreeList::Clicked, this,
            &TFrmMainForm::actDxTreeListOnClickExecute);
    // A row chosen by the keys or a screen reader is taken into the trim bar as a clicked one is.
    connect(dxTreeSourceFileInfo->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFrmMainForm::dxTreeSourceFileInfoSelectionChanged);
    connect(dxTreeSourceFileInfo, &TSourceTreeList::DoubleClicked, this,
            &TFrmMainForm::dxTreeSourceFileInfoDblClick);
    connect(dxTreeSourceFileInfo, &TSourceTreeList::FilesDropped, this,
            [this](const QStringList& files) { FormDropFiles(ToPaths(files)); });
    connect(Preview, &TPreviewPlayer::Tick, this, &TFrmMainForm::dstrckbrMainformTimer);
    connect(Preview, &TPreviewPlayer::LogoShown, this, &TFrmMainForm::ShowLogo);
    // withClock false resets only the progress bar and leaves the time text as it is.
    connect(Preview, &TPreviewPlayer::PositionReset, this, [this](bool withClock) {
        if (withClock) pnlCurTime->setText(QString::asprintf("%2.2d:%2.2d:%2.2d", 0, 0, 0));
        pbPlayState->setValue(0);
    });
    connect(Panel1, &TTrimBar::Splitter1Moved, this, &TFrmMainForm::Splitter1Moved);
    connect(Panel1, &TTrimBar::Splitter2Moved, this, &TFrmMainForm::Splitter2Moved);
}

// The folder read here is the one saved at the end of the previous pick; an empty selection adds
// nothing.
void TFrmMainForm::btnOpenFileClick() {
    const std::string folder = CustomProc->ReadInitialFolder();
    const TStringList paths = CommonLib->ShowOpenFilesDialog(*dlgOpenSourceFile, true, folder);
    CommonLib->AddSourceFiles(dxTreeSourceFileInfo, paths);
    // Also after a cancel: the last pick of this run is remembered.
    CustomProc->SaveInitialFolder(dlgOpenSourceFile->FileName);
}

// The preview is stopped after every removal, whether or not the playing file was among the
// removed rows.
void TFrmMainForm::btnRemoveFileClick() {
    CommonLib->RemoveSelectedRows(dxTreeSourceFileInfo);
    Preview->StopVideo();
}

void TFrmMainForm::btnClearFileClick() {
    CommonLib->ClearRows(dxTreeSourceFileInfo);
    Preview->StopVideo();
}

void TFrmMainForm::FormDropFiles(const std::vector<std::string>& paths) {
    CommonLib->AddSourceFiles(dxTreeSourceFileInfo, paths);
}

// Only a drag carrying at least one local file is accepted; anything else is ignored, so the
// window offers no drop.
void TFrmMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFilesOfDrop(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrmMainForm::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFilesOfDrop(event->mimeData());
    // A drop without local files is ignored and adds nothing to the list.
    if (files.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    FormDropFiles(ToPaths(files));
}

// Only Delete acts here; every other key is passed up and dropped.
void TFrmMainForm::dxTreeSourceFileInfoKeyDown(int key) {
    if (key == Qt::Key_Delete) btnRemoveFileClick();
}

// Dragging rows out of the grid removes them, as the Remove button does.
void TFrmMainForm::dxTreeSourceFileInfoEndDrag(bool droppedOnGrid) {
    if (!droppedOnGrid) btnRemoveFileClick();
}

// A loaded file is resumed only when paused and never reopened; with nothing loaded, each selected
// row is opened in selection order.
void TFrmMainForm::btnPlayClick() {
    if (!Preview->PlayingFile.empty()) {
        if (!Preview->IsPlaying) Preview->PlayVideo();
        return;
    }
    for (QTreeWidgetItem* row : dxTreeSourceFileInfo->SelectedRows())
        Preview->OpenAndPlay(TSourceTreeList::Cell(row, TSourceTreeList::colFileName));
}

// Does nothing when no file is loaded or the loaded one is already paused.
void TFrmMainForm::btnPauseClick() {
    if (!Preview->PlayingFile.empty() && Preview->IsPlaying) Preview->PauseVideo();
}

void TFrmMainForm::RzBmpButton1Click() {
    Preview->StopVideo();
}

// Example: row A plays and the bar holds it; clicking A again leaves it playing untouched, while
// clicking B stops A and takes B into the bar.
void TFrmMainForm::actDxTreeListOnClickExecute() {
    Panel1->SetBarWidth(TTrimBar::BarWidth);
    for (QTreeWidgetItem* row : dxTreeSourceFileInfo->SelectedRows()) {
        const std::string path = TSourceTreeList::Cell(row, TSourceTreeList::colFileName);
        // The row that plays is left alone once the bar holds it; taken in, it goes on playing.
        if (path == Preview->PlayingFile && path == TrimRowPath) continue;
        if (path != Preview->PlayingFile) Preview->StopVideo();
        TakeRowIntoTrimBar(row);
    }
}

// SeekOnStartMove stays false while the widths are set, so a Splitter1Moved raised by this
// placement does not seek the preview; it is set true only after TrimRowPath is stored.
void TFrmMainForm::TakeRowIntoTrimBar(QTreeWidgetItem* row) {
    TrimDuration =
        CommonLib->TimeTextToSecondsLenient(TSourceTreeList::Cell(row, TSourceTreeList::colDuration));
    const int32_t start =
        CommonLib->TimeTextToSecondsLenient(TSourceTreeList::Cell(row, TSourceTreeList::colStartTime));
    const int32_t end =
        CommonLib->TimeTextToSecondsLenient(TSourceTreeList::Cell(row, TSourceTreeList::colEndTime));
    SeekOnStartMove = false;
    Panel1->SetHoldsPart(true);
    // A row without a length has no handle positions.
    if (TrimDuration > 0) {
        int panel2 = TrimPanel2Width(start, TrimDuration);
        int panel3 = TrimPanel3Width(end, TrimDuration);
        // Small differences are left alone so that a handle does not jitter by a pixel.
        if (std::abs(panel2 - Panel1->Panel2Width()) < 2) panel2 = Panel1->Panel2Width();
        if (std::abs(panel3 - Panel1->Panel3Width()) < 3) panel3 = Panel1->Panel3Width();
        Panel1->SetPanelWidths(panel2, panel3);
        Panel1->SetPartTimes(start, end);
    }
    TrimRowPath = TSourceTreeList::Cell(row, TSourceTreeList::colFileName);
    SeekOnStartMove = true;
}

// With a selection the click handler takes the rows in; with none the bar is emptied and
// TrimRowPath cleared, so the next click on the playing row is taken in again.
void TFrmMainForm::dxTreeSourceFileInfoSelectionChanged() {
    if (dxTreeSourceFileInfo->HasSelection()) return actDxTreeListOnClickExecute();
    // Nothing chosen: the handles have no row to move.
    Panel1->SetHoldsPart(false);
    TrimRowPath.clear();
}

// The playing row is paused (even if already paused); any other row is opened, played and its
// length read for the trim handles.
void TFrmMainForm::dxTreeSourceFileInfoDblClick() {
    for (QTreeWidgetItem* row : dxTreeSourceFileInfo->SelectedRows()) {
        const std::string path = TSourceTreeList::Cell(row, TSourceTreeList::colFileName);
        if (path == Preview->PlayingFile) {
            Preview->PauseVideo();
        } else {
            Preview->OpenAndPlay(path);
            TrimDuration =
                CommonLib->TimeTextToSecondsLenient(TSourceTreeList::Cell(row, TSourceTreeList::colDuration));
        }
    }
}

// The position is divided by 10,000,000 per second: 37,230,000,000 gives 3723 s, shown as
// 01:02:03. The text is compared with StopAtTime, so the pause fires on the second the end handle
// names. positionMs >= durationMs also holds when both are zero.
void TFrmMainForm::dstrckbrMainformTimer(uint32_t positionMs, uint32_t durationMs) {
    pbPlayState->setRange(dstrckbrMainform->Min, dstrckbrMainform->Max);
    pbPlayState->setValue(dstrckbrMainform->Position);
    const long long s = (long long)(double(FilterGraph->GetCurrentPosition()) / 10000000.0);
    pnlCurTime->setText(
        QString::asprintf("%2.2lld:%2.2lld:%2.2lld", s / 3600, (s % 3600) / 60, (s % 3600) % 60));
    if (pnlCurTime->text().toStdString() == StopAtTime) {
        // Back to the very beginning of the file, not to the start of the cut.
        Preview->SeekIgnoringErrors(0);
        Preview->PauseVideo();
    }
    if (positionMs >= durationMs) {
        Preview->SeekIgnoringErrors(0);
        Preview->StopVideo();
    }
}

// The start is written only with a selection; the seek is in milliseconds, so a 75 s start seeks
// to 75000, and only when SeekOnStartMove is set.
void TFrmMainForm::Splitter1Moved() {
    Panel1->SetBarWidth(TTrimBar::BarWidth);
    const int32_t start = TrimStartSeconds(Panel1->L1(), TrimDuration);
    if (!dxTreeSourceFileInfo->HasSelection()) return;
    CommonLib->SetSelectedStart(dxTreeSourceFileInfo, start);
    if (SeekOnStartMove) Preview->SeekIgnoringErrors(int64_t(start) * 1000);
}

// StopAtTime gets the end in the same time-text form as the clock, so the tick handler can pause
// playback there.
void TFrmMainForm::Splitter2Moved() {
    Panel1->SetBarWidth(TTrimBar::BarWidth);
    const int32_t end = TrimEndSeconds(Panel1->L2(), TrimDuration);
    if (!dxTreeSourceFileInfo->HasSelection()) return;
    CommonLib->SetSelectedEnd(dxTreeSourceFileInfo, end);
    StopAtTime = CommonLib->SecondsToTimeText(end);
}

// raise puts the logo above the video area, which is kept beneath it.
void TFrmMainForm::ShowLogo(bool show) {
    // The video area stays beneath, so that its drawing surface lives on.
    panLogo->setVisible(show);
    if (show) panLogo->raise();
}

// Returns 0 when the main window does not exist or LastRowOf finds no row for the name (a negative
// index); otherwise the cut length of that row.
int32_t TCustomProc::GetCutSeconds(const std::string& fileName) const {
    TFrmMainForm* form = FrmMainForm;
    if (!form) return 0;
    const TSourceTreeList* list = form->dxTreeSourceFileInfo;
    const int row = LastRowOf(*list, fileName);
    return row < 0 ? 0 : int32_t(RowCutSeconds(*list, row));
}
