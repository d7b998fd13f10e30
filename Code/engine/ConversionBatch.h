// The conversion batch as a job: it is handed its files as values and a way to read the settings, runs the
// encoder once per file on timers and the captured process, and reports by signals. It never looks at a
// window; the windows gather the choices and show what it reports.
#pragma once

#include "BatchOutcome.h"
#include "CommandLine.h"
#include "ConversionSettings.h"
#include "EncoderRunner.h"
#include "OutputReservation.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One file of a batch, taken from its row when the batch starts.
struct TBatchRow {
    std::string Path;
    std::string StartText;      // the cut's start as time text; empty for no cut
    std::string CutSecondsText; // the cut's length in whole seconds as decimal text; empty for no cut
};

// One file's command line and the parameters it was made of.
struct TFileCommand {
    TConvertParameterStruct Params;
    std::string Line; // empty when no line could be made for the output type
};

// The output folder with its final "/", created with its parents if missing. Logs "Output directory
// <folder>", or "Output directory error. -><folder>" when it is not there afterwards.
std::string PrepareOutputFolderFor(const std::string& folderText);

// The command line of one file. Logs the output folder line, or "Create convert parameter failure." for an
// output type without a line form. The output name is held in `reserved` (the one held before is given
// back first).
TFileCommand BuildFileCommand(const TBatchRow& row, const TConversionSettings& settings,
                              const std::string& encoderPath, TReservedFile& reserved);

class TConversionBatch : public QObject {
    Q_OBJECT
  public:
    explicit TConversionBatch(QObject* parent = nullptr);
    ~TConversionBatch() override;

    // --- What the batch is given; set before Start ---
    // Reads the settings for a file when its turn comes.
    std::function<TConversionSettings(const TBatchRow& row)> ReadSettings;
    // The application folder (with its final "/") and the encoder's file name in it.
    std::string ExeFolder;
    std::string EncoderName = "evc";
    // Makes the runner of each file; by default the platform's captured process.
    std::function<std::unique_ptr<TEncoderRunner>()> MakeRunner;
    // How long each fixed pause really lasts: the window's batch keeps 2000, 3000 and 100 ms; a batch
    // without windows or a test may shorten them. By default the length asked for.
    std::function<int(int milliseconds)> PauseLength;
    // True while an encoder of ours still runs; the batch waits for none to be left before the next file.
    // By default the process list is asked.
    std::function<bool()> EncoderStillRunning;

    static constexpr int BeforeStartMs = 2000;
    static constexpr int AfterRunMs = 3000;
    static constexpr int WaitPollMs = 100;

    // Starts the batch; false (and nothing happens) while one runs. An empty list ends at once.
    bool Start(std::vector<TBatchRow> rows);
    // No further encoder starts, not even the current file's when it has not started yet. The caller ends
    // a running encoder (StopEncoder); the batch then winds down through its pauses. programEnding: the
    // program ends after it, so the pause after the run is skipped.
    void RequestStop(bool programEnding = false);
    // Asks the current file's encoder to end (force: ends it at once), for a caller without the process
    // utilities of the windows' Stop.
    void EndEncoder(bool force = false);

    // While held, the batch takes no step: a run's end and the end of a pause wait until it is let go.
    // The windows' Stop holds it while it ends the encoder, so that its own log lines come first.
    void Hold(bool held);

    bool IsRunning() const { return Running; }
    bool IsStopRequested() const { return Stopping; }
    // The file being converted (or the last one), counted from 0 in the rows handed in.
    int CurrentIndex() const { return Index; }
    int RowCount() const { return int(Rows.size()); }
    const TBatchRow& CurrentRow() const;
    // The parameters and the line of the current (or last) file.
    const TFileCommand& CurrentCommand() const { return Command; }
    const TBatchReport& Report() const { return Account; }

  signals:
    // The file's line is made and logged; its encoder starts after the pause before the start.
    void FileStarted(int index);
    // A chunk of the current encoder's output, as the runner read it.
    void OutputChunk(const std::string& chunk);
    // The file's account: converted, failed with the encoder's reason, or stopped.
    void FileEnded(int index, const TFileResult& result);
    // The batch is over; the report holds every file handed in.
    void Finished(const TBatchReport& report);

  private:
    void NextFile();
    void StartEncoder();
    // The current file fails with `reason` before any encoder starts, and the batch goes on.
    void RefuseFile(const std::string& reason);
    void RunEnded(const std::string& endText, const std::string& message);
    void EndFile(const TEncoderRun& run);
    void WaitForEncoders();
    void Finish(bool byError);
    // Runs `step` after a fixed pause, on a timer.
    void After(int milliseconds, void (TConversionBatch::*step)());
    // Runs `step` from the event loop after the given time, unless the batch has ended or moved on.
    void Later(int milliseconds, std::function<void()> step);
    // Runs a step; an error breaks the batch off (reported as ended) and goes on to the error report.
    void Guarded(const std::function<void()>& step);

    std::vector<TBatchRow> Rows;
    int Index = -1;
    bool Running = false;
    bool Stopping = false;
    bool Ending = false;
    bool Held = false;
    std::function<void()> Deferred;
    TFileCommand Command;
    TReservedFile Reserved;
    std::unique_ptr<TEncoderRunner> Runner;
    TBatchReport Account;
    // Changes with every batch, so that a timer of an earlier one does nothing.
    unsigned Generation = 0;
};
