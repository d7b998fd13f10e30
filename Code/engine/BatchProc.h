// TBatchProc: the edge between the windows and the conversion batch. It gathers the rows and the settings
// from the windows (through TBatchWindows) and hands them to the batch; it shows what the batch reports,
// and runs the after-batch actions.
#pragma once

#include "ConversionBatch.h"
#include "OutputReservation.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TBatchWindows;
class TSourceRows;

class TBatchProc {
  public:
    // The row being converted (a confirmed Stop pushes it past the last row), the rows when the batch
    // started, the output chunks of the current file, and its command line.
    int32_t CurrentRow = 0;
    int32_t RowCount = 0;
    int32_t OutputChunkCount = 0;
    std::string CommandLine;
    // The cut of the file being converted: its start time text and its length in seconds as text.
    std::string CutStartText;
    std::string CutSecondsText;
    // Set by a confirmed Stop: no further encoder starts, not even the current file's if it has not yet.
    bool StopRequested = false;
    // True from Convert until the batch has wound down; Convert is unavailable meanwhile.
    bool BatchRunning = false;
    // How long each fixed pause of the batch really lasts; by default as long as it is. Tests shorten them.
    std::function<int(int milliseconds)> PauseLength;
    // Ends the program at once after the power-off request. Tests replace it.
    std::function<void()> EndProgram;
    // The output name held by a command line built outside a batch.
    TReservedFile ReservedOutput;
    // Set when the main window was closed during the batch: when the batch has wound down it runs no
    // after-batch action and ends the program.
    bool EndRequested = false;
    // The batch itself; made on the first Convert. The windows only gather for it and show its reports.
    TConversionBatch* Batch = nullptr;

    std::string BuildCommandLine(const std::string& file);
    std::string PrepareOutputFolder();
    std::string GetRowStartText(const std::string& file);
    std::string GetRowCutSecondsText(const std::string& file);
    void ConvertAll(TSourceRows* list);
    // The rows of the list marked for conversion, as values; the cut of each from its own cells.
    std::vector<TBatchRow> TakeBatchRows(const TSourceRows* list) const;
    // The conversion settings as the main window and the Options dialog show them now.
    TConversionSettings ReadConversionSettings() const;
    // A confirmed Stop: no further file starts. programEnding: the program ends when the batch has.
    void RequestStop(bool programEnding = false);
    // Hands the batch its settings reader and hooks, and shows what it reports in these windows.
    void ConnectBatch(TBatchWindows* windows, TSourceRows* list);
    // A file's turn has come: the fields above take its values.
    void FileStarted(int index);
    // The batch has ended: the after-batch actions, the notification, the windows given back.
    void BatchFinished(TBatchWindows* main, const TBatchReport& report);
};

// The program's one; made by the shell at start-up.
extern TBatchProc* BatchProc;
