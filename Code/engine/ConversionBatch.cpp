/*
 * Builds each file's command line and drives a batch as a chain of event-loop steps: Start runs
 * NextFile, which after a pause runs StartEncoder; the runner's end leads through RunEnded to
 * EndFile, then after another pause to WaitForEncoders and back to NextFile, until Finish.
 * Generation is shared by all the steps: Start and Finish raise it, and every timer and runner
 * callback compares the value it captured, so anything left over from an ended or restarted batch
 * does nothing. An output name reserved by BuildFileCommand is kept until WaitForEncoders, Finish
 * or the destructor gives it back.
 */
#include "ConversionBatch.h"

#include "AdvanceSystem.h"
#include "Unit_AppFunc.h"
#include "Unit_ConfigInfo.h"

#include <QTimer>

#include <filesystem>
#include <stdexcept>

std::string PrepareOutputFolderFor(const std::string& folderText) {
    std::string folder = folderText;
    if (folder.empty() || folder.back() != '/') folder += '/';
    try {
        std::error_code error;
        // The error_code overloads do not throw; a failure only shows when the is_directory check
        // throws, and the catch turns that into the error log line while the folder text is still
        // returned.
        std::filesystem::create_directories(folder, error);
        // A folder that could not be made is reported, not logged as if it were there.
        if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("no folder");
        TAppFunc().WriteLog("Output directory " + folder);
    } catch (const std::exception&) {
        TAppFunc().WriteLog("Output directory error. ->" + folder);
    }
    return folder;
}

TFileCommand BuildFileCommand(const TBatchRow& row, const TConversionSettings& s,
                              const std::string& encoderPath, TReservedFile& reserved) {
    TFileCommand command;
    TConvertParameterStruct& p = command.Params;
    p.TrimArg = MakeTrimArg(row.StartText, row.CutSecondsText);
    p.EncoderPath = encoderPath;
    p.SourceFile = row.Path;
    p.CodecArg = CodecArgumentFor(s.OutputType);
    p.VideoBitrateArg = VideoBitrateArgument(s.VideoBitrate);
    p.VideoSizeArg = VideoSizeArgument(s.VideoSize);
    p.FrameRateArg = FrameRateArgument(s.FrameRate);
    p.AspectArg = AspectArgument(s.Aspect);
    p.AudioBitrateArg = AudioBitrateArgument(s.AudioBitrate);
    p.VolumeArg = VolumeArgument(s.Volume);
    p.AudioChannelsArg = ChannelsArgument(s.AudioChannels);
    p.SampleRateArg = SampleRateArgument(s.SampleRate);
    p.FormatArg = FormatArgumentFor(s.OutputType);
    p.OutputFolder = PrepareOutputFolderFor(s.OutputFolder);
    p.OutputBaseName = TFileFunc().GetFileBaseName(row.Path);
    p.OutputExt = OutputExtensionFor(s.OutputType);

    // For a Refused or Unknown form the command comes back with an empty Line and `reserved`
    // untouched; StartEncoder then ends the file with CommandLineEmpty set.
    const TCommandForm form = CommandFormOf(p.CodecArg);
    if (form != TCommandForm::Video && form != TCommandForm::Audio) {
        TAppFunc().WriteLog("Create convert parameter failure.");
        return command;
    }
    // A line built earlier and never run gives its name back first.
    ReleaseReservedFile(reserved);
    TFileFunc names;
    // A refused reservation is not handled here: NextFile reads reserved.Refusal after this
    // returns.
    reserved = ReserveUniqueFileName(names, p.OutputFolder + p.OutputBaseName + p.OutputExt);
    command.Line = JoinCommandLine(p, reserved.Path, form);
    return command;
}

TConversionBatch::TConversionBatch(QObject* parent) : QObject(parent) {}

TConversionBatch::~TConversionBatch() {
    ReleaseReservedFile(Reserved);
}

const TBatchRow& TConversionBatch::CurrentRow() const {
    static const TBatchRow none;
    // Index is -1 before the first file and equals RowCount after the last, so both cases get the
    // static empty row.
    return Index >= 0 && Index < RowCount() ? Rows[size_t(Index)] : none;
}

bool TConversionBatch::Start(std::vector<TBatchRow> rows) {
    if (Running) return false;
    // Raised before anything else, so that timers of an earlier batch still pending are ignored.
    ++Generation;
    Rows = std::move(rows);
    Index = -1;
    Running = true;
    Stopping = false;
    Ending = false;
    Account = TBatchReport();
    // The first step runs inside Start; if it throws, Guarded finishes the batch and the exception
    // reaches Start's caller.
    Guarded([this] { NextFile(); });
    return true;
}

void TConversionBatch::RequestStop(bool programEnding) {
    if (!Running) return;
    Stopping = true;
    // Once set, Ending stays set for the rest of the batch; only Start clears it.
    Ending = Ending || programEnding;
}

void TConversionBatch::EndEncoder(bool force) {
    if (Runner) Runner->End(force);
}

void TConversionBatch::Hold(bool held) {
    Held = held;
    if (held || !Deferred) return;
    std::function<void()> step = std::move(Deferred);
    Deferred = nullptr;
    // The released step is queued again rather than run here, so it still passes the generation
    // and Running checks.
    Later(0, std::move(step));
}

void TConversionBatch::After(int milliseconds, void (TConversionBatch::*step)()) {
    const int length = PauseLength ? PauseLength(milliseconds) : milliseconds;
    Later(length, [this, step] { (this->*step)(); });
}

void TConversionBatch::Later(int milliseconds, std::function<void()> step) {
    const unsigned generation = Generation;
    QTimer::singleShot(milliseconds < 0 ? 0 : milliseconds, this, [this, step, generation] {
        // Drops the step when the batch finished or restarted after it was scheduled.
        if (generation != Generation || !Running) return;
        if (Held)
            Deferred = step;
        else
            Guarded(step);
    });
}

void TConversionBatch::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        // Finish runs before the rethrow, so Finished is emitted and Running is false even when
        // the step failed.
        if (Running) Finish(true);
        throw;
    }
}

void TConversionBatch::NextFile() {
    ++Index;
    // Index moves first, so after the last row it equals RowCount. A stop requested during the
    // pauses ends the batch here, before the next file.
    if (Stopping || Index >= RowCount()) {
        Finish(false);
        return;
    }
    const TBatchRow& row = Rows[size_t(Index)];
    const TConversionSettings settings = ReadSettings ? ReadSettings(row) : TConversionSettings();
    if (!settings.Unusable.empty()) {
        // The file fails with its reason, and the batch goes on with the next one.
        TAppFunc().WriteLog("Profile error. ->" + row.Path + ": " + settings.Unusable);
        // RefuseFile ends the file at once, and EndFile schedules the wait that leads to the next
        // file.
        return RefuseFile(settings.Unusable);
    }
    Command = BuildFileCommand(row, settings, ExeFolder + EncoderName, Reserved);
    if (!Reserved.Refusal.empty()) {
        // Written unheld, the output could be replaced by another run's of the same name: it is not made.
        TAppFunc().WriteLog("Output name error. ->" + row.Path + ": " + Reserved.Refusal);
        return RefuseFile(Reserved.Refusal);
    }
    TAppFunc().WriteLog("parameter: " + Command.Line);
    emit FileStarted(Index);
    // With the defaults the encoder starts 2000 ms later; PauseLength may change that.
    After(BeforeStartMs, &TConversionBatch::StartEncoder);
}

void TConversionBatch::RefuseFile(const std::string& reason) {
    // Cleared so that CurrentCommand does not show the previous file's line for a refused file.
    Command = TFileCommand();
    emit FileStarted(Index);
    TEncoderRun run;
    run.Refusal = reason;
    EndFile(run);
}

void TConversionBatch::StartEncoder() {
    TEncoderRun run;
    run.CommandLineEmpty = Command.Line.empty();
    // A stop confirmed during the pause keeps this file's encoder from starting at all; without a line
    // there is nothing to start.
    if (Stopping || Command.Line.empty()) {
        run.StopRequested = Stopping;
        EndFile(run);
        return;
    }
    Runner = MakeRunner ? MakeRunner() : std::make_unique<TAdvanceSystem>();
    const unsigned generation = Generation;
    TRunCallbacks callbacks;
    // A runner from an ended or restarted batch can still send chunks; the captured generation
    // keeps them from being emitted.
    callbacks.Chunk = [this, generation](const std::string& chunk) {
        if (generation == Generation) emit OutputChunk(chunk);
    };
    callbacks.Ended = [this, generation](const std::string& endText, const std::string& message) {
        // The runner has finished its work; the next step runs from the event loop, not inside it.
        if (generation == Generation) Later(0, [this, endText, message] { RunEnded(endText, message); });
    };
    // On success the rest of the file goes through callbacks.Ended; on failure the file ends here
    // with Started left false.
    if (Runner->Start(Command.Line, Command.Params.EncoderPath, callbacks)) return;
    TAppFunc().WriteLog("Encoder start error. ->" + CurrentRow().Path);
    run.StopRequested = Stopping;
    EndFile(run);
}

void TConversionBatch::RunEnded(const std::string& endText, const std::string& message) {
    TEncoderRun run;
    run.Started = true;
    run.StopRequested = Stopping;
    run.EndText = endText;
    run.Message = message;
    const std::string& path = CurrentRow().Path;
    if (!endText.empty()) {
        // The user's stop is no encoder error.
        TAppFunc().WriteLog(Stopping ? "Encoder stopped. ->" + path : EncoderErrorLogLine(path, run));
    }
    EndFile(run);
}

void TConversionBatch::EndFile(const TEncoderRun& run) {
    const TFileResult result = ResultOfRun(CurrentRow().Path, run);
    Account.Files.push_back(result);
    emit FileEnded(Index, result);
    if (!Running) return;
    // A program that is ending has no next file to wait for.
    if (Ending)
        WaitForEncoders();
    else
        After(AfterRunMs, &TConversionBatch::WaitForEncoders);
}

void TConversionBatch::WaitForEncoders() {
    const bool running =
        EncoderStillRunning ? EncoderStillRunning() : TSysFunc().IsProcessRunning(EncoderName) != 0;
    if (running) {
        After(WaitPollMs, &TConversionBatch::WaitForEncoders);
        return;
    }
    // The runner is destroyed and the name given back only after no encoder remains, then the next
    // file is taken.
    Runner.reset();
    ReleaseReservedFile(Reserved);
    NextFile();
}

void TConversionBatch::Finish(bool byError) {
    // Pending timers and runner callbacks of this batch become no-ops from here on.
    ++Generation;
    Deferred = nullptr;
    Running = false;
    Runner.reset();
    ReleaseReservedFile(Reserved);
    // Every file handed in has its line in the report: those after a stop (or an error) were not reached.
    for (size_t i = Account.Files.size(); i < Rows.size(); ++i)
        Account.Files.push_back({Rows[i].Path, TFileOutcome::NotReached, std::string()});
    Account.StopRequested = Stopping;
    Account.EndedByError = byError;
    emit Finished(Account);
}
