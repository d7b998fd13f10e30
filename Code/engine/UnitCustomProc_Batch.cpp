// TCustomProc: the encoder command line of each file and the conversion batch.
#include "UnitCustomProc.h"

#include "AdvanceSystem.h"
#include "BatchReport.h"
#include "CommandLine.h"
#include "EncoderMessage.h"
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
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// The tree's columns: column 0 holds the check mark as the text "True", column 1 holds the file
// path, and columns 4 and 5 hold the cut start and end times.
constexpr int kCheckColumn = 0;
constexpr int kFileColumn = 1;
constexpr int kStartColumn = 4;
constexpr int kEndColumn = 5;
// Pauses in milliseconds: one before each file's encoder starts, one after it ends, and one
// between polls while an encoder of that name is still running.
constexpr int kBeforeStartMs = 2000;
constexpr int kAfterRunMs = 3000;
constexpr int kWaitPollMs = 100;

// This throws logic_error instead of handing back a null window, so callers can use the result
// without checking it.
TFrmMainForm* MainForm() {
    if (!FrmMainForm) throw std::logic_error("The main window does not exist yet");
    return FrmMainForm;
}

std::string Cell(const QTreeWidgetItem* row, int column) {
    return row->text(column).toStdString();
}

// A row is found by its path exactly: paths that differ in letter case are different files here.
template <typename Visit> void ForEachMatchingRow(const std::string& file, Visit visit) {
    // Every row is visited, so when two rows share a path the callers below keep the value from
    // the last one.
    const QTreeWidget* list = MainForm()->dxTreeSourceFileInfo;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (Cell(row, kFileColumn) == file) visit(row);
    }
}

// An existing progress window is reused. A new one registers itself in frmConverting from its
// constructor, so later calls find it.
TfrmConverting* ProgressWindow() {
    return frmConverting ? frmConverting : new TfrmConverting;
}

// The batch's windows as they are between batches: progress hidden, main window taking input.
void RestoreWindows() {
    // Each window is checked for null, so this runs even when a window was never made.
    if (frmConverting) frmConverting->hide();
    if (FrmMainForm) FrmMainForm->setEnabled(true);
}

} // namespace

// Returns the start cell of the last matching row, or an empty string when no row matches.
// ApplyUserProfile runs once for each matching row.
std::string TCustomProc::GetRowStartText(const std::string& file) {
    std::string result;
    ForEachMatchingRow(file, [&](const QTreeWidgetItem* row) {
        result = Cell(row, kStartColumn);
        // A user profile chosen in the Options dialog decides the options of every file.
        ApplyUserProfile();
    });
    return result;
}

// The cut length is end minus start, in whole seconds, as decimal text. For example, a start read
// as 60 seconds and an end read as 150 give "90". The result is empty when no row matches.
std::string TCustomProc::GetRowCutSecondsText(const std::string& file) {
    std::string result;
    ForEachMatchingRow(file, [&](const QTreeWidgetItem* row) {
        const int64_t start = CommonLib->TimeTextToSeconds(Cell(row, kStartColumn));
        const int64_t end = CommonLib->TimeTextToSeconds(Cell(row, kEndColumn));
        result = std::to_string(end - start);
    });
    return result;
}

// The folder always ends with '/', so "out" becomes "out/". create_directories with an error_code
// does not throw; the is_directory check turns a failure into the catch's log line. The folder
// text is returned either way.
std::string TCustomProc::PrepareOutputFolder() {
    std::string folder = MainForm()->edtOutputFolder->text().toStdString();
    if (folder.empty() || folder.back() != '/') folder += '/';
    try {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A folder that could not be made is reported, not logged as if it were there.
        if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("no folder");
        TAppFunc().WriteLog("Output directory " + folder);
    } catch (const std::exception&) {
        TAppFunc().WriteLog("Output directory error. ->" + folder);
    }
    return folder;
}

// Fills the shared ConvertParams from the file's row, the main window's output type and the option
// form, then joins them into one command line. The result is empty when the codec's form is
// neither video nor audio.
std::string TCustomProc::BuildCommandLine(const std::string& file) {
    TConvertParameterStruct& p = CommonLib->ConvertParams;
    CutStartText = GetRowStartText(file);
    CutSecondsText = GetRowCutSecondsText(file);
    p.TrimArg = MakeTrimArg(CutStartText, CutSecondsText);
    p.EncoderPath = CommonLib->ExeFolder + CommonLib->EncoderName;
    p.SourceFile = file;

    const QComboBox* type = MainForm()->cbbOutputFiletype;
    const TfrmOption* options = EnsureOptionForm();
    p.CodecArg = CommonLib->CodecArgument(type, type->currentIndex());
    p.VideoBitrateArg =
        CommonLib->VideoBitrateArgument(options->cbbVideoBitrate, options->cbbVideoBitrate->currentIndex());
    p.VideoSizeArg =
        CommonLib->VideoSizeArgument(options->cbbVideoSize, options->cbbVideoSize->currentIndex());
    p.FrameRateArg =
        CommonLib->FrameRateArgument(options->cbbFramerate, options->cbbFramerate->currentIndex());
    p.AspectArg = CommonLib->AspectArgument(options->cbbAspectratio, options->cbbAspectratio->currentIndex());
    p.AudioBitrateArg =
        CommonLib->AudioBitrateArgument(options->cbbAudioBitrate, options->cbbAudioBitrate->currentIndex());
    p.VolumeArg =
        CommonLib->VolumeArgument(options->cbbAudioVolumeGain, options->cbbAudioVolumeGain->currentIndex());
    p.AudioChannelsArg = CommonLib->AudioChannelsArgument(options->cbbAudioChannels,
                                                          options->cbbAudioChannels->currentIndex());
    p.SampleRateArg =
        CommonLib->SampleRateArgument(options->cbbAudioSample, options->cbbAudioSample->currentIndex());
    p.FormatArg = CommonLib->FormatArgument(type, type->currentIndex());
    p.OutputFolder = PrepareOutputFolder();
    p.OutputBaseName = TFileFunc().GetFileBaseName(file);
    p.OutputExt = CommonLib->OutputExtension(type, type->currentIndex());

    // CodecArg has to be set above before the command form can be read from it.
    const TCommandForm form = CommandFormOf(p.CodecArg);
    if (form != TCommandForm::Video && form != TCommandForm::Audio) {
        TAppFunc().WriteLog("Create convert parameter failure.");
        return std::string();
    }
    // A line built earlier and never run gives its name back first.
    ReleaseReservedFile(ReservedOutput);
    TFileFunc names;
    // The output name is kept in ReservedOutput until ConvertAll releases it after the run, or
    // until the next build releases it first.
    ReservedOutput = ReserveUniqueFileName(names, p.OutputFolder + p.OutputBaseName + p.OutputExt);
    return JoinCommandLine(p, ReservedOutput.Path, form);
}

void TCustomProc::ConvertAll(QTreeWidget* list) {
    // A second call during a batch returns at once. Pause can be replaced; otherwise the wait
    // processes events while it pauses.
    if (BatchRunning) return;
    BatchRunning = true;
    const auto pause = Pause ? Pause : std::function<void(int)>(PauseProcessingEvents);
    TFrmMainForm* main = MainForm();
    TfrmConverting* progress = ProgressWindow();
    try {
        // CurrentRow, RowCount and the two request flags are shared with the progress window and
        // the Stop handling, so they are reset before any file starts.
        CurrentRow = 0;
        RowCount = list->topLevelItemCount();
        StopRequested = false;
        EndRequested = false;
        if (RowCount == 0) {
            CommonLib->ShowMessageBox("Please add media files you want to convert into the list.", 1);
        } else {
            BeginBatchReport(list);
            // The row count is read again on every pass, so rows added or removed during the batch
            // move the end of the loop.
            while (CurrentRow <= list->topLevelItemCount() - 1) {
                const QTreeWidgetItem* row = list->topLevelItem(CurrentRow);
                // Only rows whose check cell reads exactly "True" are converted; all others are
                // stepped over.
                if (Cell(row, kCheckColumn) != "True") {
                    ++CurrentRow;
                    continue;
                }
                const std::string path = Cell(row, kFileColumn);
                CommandLine = BuildCommandLine(path);
                TAppFunc().WriteLog("parameter: " + CommandLine);
                // The progress refresh counts output chunks from zero for each file.
                OutputChunkCount = 0;
                progress->ProgressBar1->SetPosition(0);
                TAdvanceSystem runner;
                progress->show();
                // The main window stays disabled until RestoreWindows, which runs both at the
                // normal end and in the catch.
                main->setEnabled(false);
                ProcessMessages();
                pause(kBeforeStartMs);
                ProcessMessages();
                // A Stop confirmed during the pause keeps this file's encoder from starting at all.
                TEncoderRun run;
                run.CommandLineEmpty = CommandLine.empty();
                if (!StopRequested) {
                    runner.OwnProgram = CommonLib->ConvertParams.EncoderPath;
                    TOutputTail output;
                    const bool started = runner.RunCaptured(CommandLine, [&output](const std::string& chunk) {
                        output.Add(chunk);
                        OnEncoderOutput(chunk);
                    });
                    // The record is filled from the finished run: whether the line was empty,
                    // whether the encoder started, the stop state, the runner's failure text and
                    // the tail of its output.
                    run = {CommandLine.empty(), started, StopRequested, runner.FailureText(), output.Text()};
                    if (!started && !CommandLine.empty())
                        TAppFunc().WriteLog("Encoder start error. ->" + path);
                    else if (started && !runner.FailureText().empty())
                        TAppFunc().WriteLog(EncoderErrorLogLine(path, run));
                }
                // The stop state is read again, so the report sees a Stop even when the encoder
                // was skipped.
                run.StopRequested = StopRequested;
                ReportFileEnd(list, path, run);
                ProcessMessages();
                // A program that is ending has no next file to wait for.
                if (!EndRequested) pause(kAfterRunMs);
                // IsProcessRunning returns the last matching child's id, or 0 when there is none,
                // so this waits until no encoder of that name is listed.
                while (TSysFunc().IsProcessRunning(CommonLib->EncoderName) != 0) {
                    pause(kWaitPollMs);
                    ProcessMessages();
                }
                // The name reserved for this file is released whether or not the encoder ran.
                ReleaseReservedFile(ReservedOutput);
                ++CurrentRow;
            }
            // After an end request, the report, the folder opening and the shutdown are all
            // skipped.
            if (EndRequested) {
                // The main window was closed during the batch: no after-batch action, the program ends.
                BatchRunning = false;
                EndRequested = false;
                main->FormClose();
                return;
            }
            FinishBatchReport();
            if (main->chkShowOutputDirectory->isChecked())
                CommonLib->OpenFolderInExplorer(CommonLib->ConvertParams.OutputFolder);
            if (main->chkShutdown->isChecked()) {
                // ShutdownComputer closes the source list and asks for power off. Without an
                // EndProgram hook, the process then ends through _exit, which runs no destructors
                // or static cleanup, so stdio buffers are flushed first.
                CommonLib->ShutdownComputer();
                BatchRunning = false;
                if (EndProgram) {
                    EndProgram();
                    return;
                }
                std::fflush(nullptr);
                ::_exit(0);
            }
        }
    } catch (...) {
        // The error report follows; the user gets the main window back to carry on.
        ReleaseReservedFile(ReservedOutput);
        // The flag and the windows are reset before rethrowing, so a later batch can still start.
        BatchRunning = false;
        RestoreWindows();
        throw;
    }
    BatchRunning = false;
    RestoreWindows();
}
