// The batch's account of what happened to each file: a mark on the file's row with the reason as its
// tooltip, and one desktop notification when the batch has ended.
#pragma once

#include "BatchOutcome.h"

#include <string>
#include <vector>

class QTreeWidget;

// A new batch: the marks of the last one go.
void BeginBatchReport(QTreeWidget* list);
// The file's encoder run has ended (or never started): its row, found by its exact path, gets its mark.
TFileResult ReportFileEnd(QTreeWidget* list, const std::string& path, const TEncoderRun& run);
// The batch is over: one notification, when any file was taken.
void FinishBatchReport();
// The results of the current (or last) batch, in the order the files were taken.
const std::vector<TFileResult>& BatchResults();

// The log line of an encoder that ended badly, with its own last message unless the user stopped it.
std::string EncoderErrorLogLine(const std::string& path, const TEncoderRun& run);
