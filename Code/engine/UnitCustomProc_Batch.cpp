// TCustomProc: the edge between the windows and the conversion batch. It gathers the rows and the
// settings from the windows and hands them to the batch; it shows what the batch reports.
#include "UnitCustomProc.h"

#include "BatchReport.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kCheckColumn = 0;
constexpr int kFileColumn = 1;
constexpr int kStartColumn = 4;
constexpr int kEndColumn = 5;

TFrmMainForm* MainForm() {
    if (!FrmMainForm) throw std::logic_error("The main window does not exist yet");
    return FrmMainForm;
}

std::string Cell(const QTreeWidgetItem* row, int column) {
    return row->text(column).toStdString();
}

// A row is found by its path exactly: paths that differ in letter case are different files here.
template <typename Visit> void ForEachMatchingRow(const std::string& file, Visit visit) {
    const QTreeWidget* list = MainForm()->dxTreeSourceFileInfo;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (Cell(row, kFileColumn) == file) visit(row);
    }
}

std::string CutSecondsOf(const QTreeWidgetItem* row) {
    const int64_t start = CommonLib->TimeTextToSeconds(Cell(row, kStartColumn));
    const int64_t end = CommonLib->TimeTextToSeconds(Cell(row, kEndColumn));
    return std::to_string(end - start);
}

// The text of the selected item; empty when nothing is selected.
std::string SelectedText(const QComboBox* combo) {
    const int index = combo->currentIndex();
    return index < 0 || index >= combo->count() ? std::string() : combo->itemText(index).toStdString();
}

TfrmConverting* ProgressWindow() {
    return frmConverting ? frmConverting : new TfrmConverting;
}

// The batch's windows as they are between batches: progress hidden, main window taking input.
void RestoreWindows() {
    if (frmConverting) frmConverting->hide();
    if (FrmMainForm) FrmMainForm->setEnabled(true);
}

// Ends the program right after the power-off request, without running anything else of it.
[[noreturn]] void EndAtOnce() {
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

std::string TCustomProc::GetRowStartText(const std::string& file) {
    std::string result;
    ForEachMatchingRow(file, [&](const QTreeWidgetItem* row) {
        result = Cell(row, kStartColumn);
        // A user profile chosen in the Options dialog decides the options of every file.
        ApplyUserProfile();
    });
    return result;
}

std::string TCustomProc::GetRowCutSecondsText(const std::string& file) {
    std::string result;
    ForEachMatchingRow(file, [&](const QTreeWidgetItem* row) { result = CutSecondsOf(row); });
    return result;
}

std::string TCustomProc::PrepareOutputFolder() {
    return PrepareOutputFolderFor(MainForm()->edtOutputFolder->text().toStdString());
}

TConversionSettings TCustomProc::ReadConversionSettings() const {
    const TfrmOption* options = EnsureOptionForm();
    TConversionSettings s;
    s.OutputType = MainForm()->cbbOutputFiletype->currentIndex();
    s.VideoBitrate = SelectedText(options->cbbVideoBitrate);
    s.VideoSize = SelectedText(options->cbbVideoSize);
    s.FrameRate = SelectedText(options->cbbFramerate);
    s.Aspect = SelectedText(options->cbbAspectratio);
    s.AudioBitrate = SelectedText(options->cbbAudioBitrate);
    s.Volume = SelectedText(options->cbbAudioVolumeGain);
    s.AudioChannels = SelectedText(options->cbbAudioChannels);
    s.SampleRate = SelectedText(options->cbbAudioSample);
    s.OutputFolder = MainForm()->edtOutputFolder->text().toStdString();
    return s;
}

std::string TCustomProc::BuildCommandLine(const std::string& file) {
    CutStartText = GetRowStartText(file);
    CutSecondsText = GetRowCutSecondsText(file);
    const TFileCommand command =
        BuildFileCommand({file, CutStartText, CutSecondsText}, ReadConversionSettings(),
                         CommonLib->ExeFolder + CommonLib->EncoderName, ReservedOutput);
    CommonLib->ConvertParams = command.Params;
    return command.Line;
}

std::vector<TBatchRow> TCustomProc::TakeBatchRows(const QTreeWidget* list) const {
    std::vector<TBatchRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (Cell(row, kCheckColumn) != "True") continue;
        rows.push_back({Cell(row, kFileColumn), Cell(row, kStartColumn), CutSecondsOf(row)});
    }
    return rows;
}

void TCustomProc::RequestStop(bool programEnding) {
    CurrentRow = RowCount;
    StopRequested = true;
    if (Batch) Batch->RequestStop(programEnding);
}

void TCustomProc::ConvertAll(QTreeWidget* list) {
    if (BatchRunning) return;
    TFrmMainForm* main = MainForm();
    CurrentRow = 0;
    StopRequested = false;
    EndRequested = false;
    if (list->topLevelItemCount() == 0) {
        CommonLib->ShowMessageBox("Please add media files you want to convert into the list.", 1);
        return;
    }
    // The batch works on these values from now on; what happens to the list meanwhile is not its concern.
    std::vector<TBatchRow> rows = TakeBatchRows(list);
    RowCount = int32_t(rows.size());
    BeginBatchReport(list);
    TfrmConverting* progress = ProgressWindow();

    if (!Batch) Batch = new TConversionBatch;
    // Each batch gets its own connections, so that a list or window of an earlier one is never touched.
    QObject::disconnect(Batch, nullptr, nullptr, nullptr);
    Batch->ReadSettings = [this](const TBatchRow&) {
        // The profile chosen in the Options dialog decides the options of every file, when its turn comes.
        ApplyUserProfile();
        return ReadConversionSettings();
    };
    Batch->ExeFolder = CommonLib->ExeFolder;
    Batch->EncoderName = CommonLib->EncoderName;
    Batch->PauseLength = PauseLength;
    QObject::connect(Batch, &TConversionBatch::FileStarted, progress, [this, main, progress](int index) {
        const TBatchRow& row = Batch->CurrentRow();
        CurrentRow = index;
        CommandLine = Batch->CurrentCommand().Line;
        CommonLib->ConvertParams = Batch->CurrentCommand().Params;
        CutStartText = row.StartText;
        CutSecondsText = row.CutSecondsText;
        OutputChunkCount = 0;
        progress->ProgressBar1->SetPosition(0);
        progress->show();
        main->setEnabled(false);
    });
    QObject::connect(Batch, &TConversionBatch::OutputChunk, progress, &OnEncoderOutput);
    QObject::connect(Batch, &TConversionBatch::FileEnded, list,
                     [list](int, const TFileResult& result) { ReportFileEnd(list, result); });
    QObject::connect(Batch, &TConversionBatch::Finished, main,
                     [this, main](const TBatchReport& report) { BatchFinished(main, report); });

    BatchRunning = true;
    main->SetConvertAvailable(false);
    // An error (an unwritable log) ends the batch at once and goes on to the error report.
    Batch->Start(std::move(rows));
}

void TCustomProc::BatchFinished(TFrmMainForm* main, const TBatchReport& report) {
    BatchRunning = false;
    main->SetConvertAvailable(true);
    if (report.EndedByError) {
        RestoreWindows();
        return;
    }
    if (EndRequested) {
        // The main window was closed during the batch: no after-batch action, the program ends.
        EndRequested = false;
        main->FormClose();
        return;
    }
    if (main->chkShowOutputDirectory->isChecked())
        CommonLib->OpenFolderInExplorer(CommonLib->ConvertParams.OutputFolder);
    if (!main->chkShutdown->isChecked()) {
        FinishBatchReport(report);
        RestoreWindows();
        return;
    }
    // Before the power-off the notification goes out, waiting for the service a moment at most.
    FinishBatchReport(report, [this] {
        CommonLib->ShutdownComputer();
        if (EndProgram)
            EndProgram();
        else
            EndAtOnce();
    });
}
