#include "BatchProc.h"

#include "BatchReport.h"
#include "BatchWindows.h"
#include "SettingsProc.h"
#include "SourceRows.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string Cell(const TSourceRows* list, int row, int column) {
    return TextToPath(list->CellText(row, column));
}

// A row is found by its path exactly: paths that differ in letter case are different files here.
template <typename Visit> void ForEachMatchingRow(const std::string& file, Visit visit) {
    const TSourceRows* list = BatchWindows()->SourceList();
    for (int i = 0; i < list->RowCount(); ++i)
        if (Cell(list, i, TSourceRows::colFileName) == file) visit(list, i);
}

std::string CutSecondsOf(const TSourceRows* list, int row) {
    return std::to_string(RowSecondsToConvert(*list, row));
}

// Ends the program right after the power-off request, without running anything else of it.
[[noreturn]] void EndAtOnce() {
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

TBatchProc* BatchProc = nullptr;

std::string TBatchProc::GetRowStartText(const std::string& file) {
    std::string result;
    ForEachMatchingRow(file, [&](const TSourceRows* list, int row) {
        result = Cell(list, row, TSourceRows::colStartTime);
        // A user profile chosen in the Options dialog decides the options of every file.
        SettingsProc->ApplyUserProfile();
    });
    return result;
}

std::string TBatchProc::GetRowCutSecondsText(const std::string& file) {
    const TSourceRows* list = BatchWindows()->SourceList();
    const int row = LastRowOf(*list, file);
    return row < 0 ? std::string() : CutSecondsOf(list, row);
}

std::string TBatchProc::PrepareOutputFolder() {
    return PrepareOutputFolderFor(BatchWindows()->OutputFolderText());
}

TConversionSettings TBatchProc::ReadConversionSettings() const {
    TConversionSettings settings;
    const TBatchWindows* windows = BatchWindows();
    settings.OutputType = windows->OutputTypeIndex();
    settings.OutputFolder = windows->OutputFolderText();
    windows->ReadOptionTexts(settings);
    return settings;
}

std::string TBatchProc::BuildCommandLine(const std::string& file) {
    CutStartText = GetRowStartText(file);
    CutSecondsText = GetRowCutSecondsText(file);
    const TFileCommand command =
        BuildFileCommand({file, CutStartText, CutSecondsText}, ReadConversionSettings(),
                         CommonLib->ExeFolder + CommonLib->EncoderName, ReservedOutput);
    CommonLib->ConvertParams = command.Params;
    return command.Line;
}

std::vector<TBatchRow> TBatchProc::TakeBatchRows(const TSourceRows* list) const {
    std::vector<TBatchRow> rows;
    for (int i = 0; i < list->RowCount(); ++i) {
        if (Cell(list, i, TSourceRows::colCheck) != "True") continue;
        rows.push_back({Cell(list, i, TSourceRows::colFileName), Cell(list, i, TSourceRows::colStartTime),
                        CutSecondsOf(list, i)});
    }
    return rows;
}

void TBatchProc::RequestStop(bool programEnding) {
    CurrentRow = RowCount;
    StopRequested = true;
    if (Batch) Batch->RequestStop(programEnding);
}

void TBatchProc::ConvertAll(TSourceRows* list) {
    if (BatchRunning) return;
    TBatchWindows* windows = BatchWindows();
    CurrentRow = 0;
    StopRequested = false;
    EndRequested = false;
    if (list->RowCount() == 0) {
        CommonLib->ShowMessageBox("Please add media files you want to convert into the list.", 1);
        return;
    }
    // The batch works on these values from now on; what happens to the list meanwhile is not its concern.
    std::vector<TBatchRow> rows = TakeBatchRows(list);
    RowCount = int32_t(rows.size());
    BeginBatchReport(list);
    windows->PrepareProgressWindow();
    ConnectBatch(windows, list);
    BatchRunning = true;
    windows->SetConvertAvailable(false);
    // An error (a profile field that is no number) ends the batch at once and goes on to the error report.
    Batch->Start(std::move(rows));
}

void TBatchProc::ConnectBatch(TBatchWindows* windows, TSourceRows* list) {
    if (!Batch) Batch = new TConversionBatch;
    // Each batch gets its own connections, so that a list or window of an earlier one is never touched.
    QObject::disconnect(Batch, nullptr, nullptr, nullptr);
    Batch->ReadSettings = [this](const TBatchRow&) {
        // The profile chosen in the Options dialog decides the options of every file, when its turn comes.
        SettingsProc->ApplyUserProfile();
        return ReadConversionSettings();
    };
    Batch->ExeFolder = CommonLib->ExeFolder;
    Batch->EncoderName = CommonLib->EncoderName;
    Batch->PauseLength = PauseLength;
    QObject::connect(Batch, &TConversionBatch::FileStarted, windows->BatchContext(),
                     [this, windows](int index) {
                         FileStarted(index);
                         windows->ShowFileStarted();
                     });
    QObject::connect(Batch, &TConversionBatch::OutputChunk, windows->BatchContext(),
                     [windows](const std::string& chunk) { windows->ShowEncoderOutput(chunk); });
    QObject::connect(Batch, &TConversionBatch::FileEnded, list->RowsObject(),
                     [list](int, const TFileResult& result) { ReportFileEnd(list, result); });
    QObject::connect(
        Batch, &TConversionBatch::FileEnded, windows->BatchContext(),
        [windows](int index, const TFileResult& result) { windows->ShowFileEnded(index, result); });
    QObject::connect(Batch, &TConversionBatch::Finished, windows->BatchContext(),
                     [this, windows](const TBatchReport& report) { BatchFinished(windows, report); });
}

void TBatchProc::FileStarted(int index) {
    const TBatchRow& row = Batch->CurrentRow();
    CurrentRow = index;
    CommandLine = Batch->CurrentCommand().Line;
    CommonLib->ConvertParams = Batch->CurrentCommand().Params;
    CutStartText = row.StartText;
    CutSecondsText = row.CutSecondsText;
    OutputChunkCount = 0;
}

void TBatchProc::BatchFinished(TBatchWindows* main, const TBatchReport& report) {
    BatchRunning = false;
    main->SetConvertAvailable(true);
    if (report.EndedByError) {
        main->RestoreBatchWindows();
        return;
    }
    if (EndRequested) {
        // The main window was closed during the batch: no after-batch action, the program ends.
        EndRequested = false;
        main->FormClose();
        return;
    }
    if (main->ShowOutputFolderWhenDone())
        CommonLib->OpenFolderInExplorer(CommonLib->ConvertParams.OutputFolder);
    if (!main->ShutdownWhenDone()) {
        FinishBatchReport(report);
        main->RestoreBatchWindows();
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
