// TCustomProc: conversion control — option lists, presets, profiles and the batch.
#pragma once

#include "ConversionBatch.h"
#include "OutputReservation.h"
#include "Unit_ConfigInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class TBatchWindows;
class TSourceRows;

class TCustomProc {
  public:
    TCustomProc();

    // --- Option lists, presets and user profiles ---
    // Appends the list's items and selects its default; selecting from code applies nothing.
    void FillOptionCombo(QComboBox* combo, const TOptionList& list);
    // The five quality names, then the user profiles in file order; "Normal Quality" selected.
    void FillProfileCombo(QComboBox* combo);
    // Fills the two lists of the main window and the eight of the Options dialog.
    void FillOptionCombos();
    // Applies the quality preset (or user profile) chosen on the main window to the option combos.
    void ApplyQualityPreset();

    std::string ReadSelectedProfileValue();
    void ApplyUserProfile();
    void AddUserProfile();
    void DeleteUserProfile();
    void SaveUserProfile();
    // The folder the open-file dialog starts in: the stored one, else the user's home folder.
    std::string ReadInitialFolder();
    // Stores the folder of the open-file dialog's current file name; nothing when the name is empty.
    void SaveInitialFolder(const std::string& dialogFileName);

    // --- Conversion command line and batch ---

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

    // --- Source list ---
    // End minus start of the row whose file name matches exactly; 0 when none matches.
    int32_t GetCutSeconds(const std::string& fileName) const;
};

extern TCustomProc* CustomProc;
