// What the windows show of the batch's account: a mark on each taken file's row with the reason as its
// tooltip, and one desktop notification when the batch has ended.
#pragma once

#include "BatchOutcome.h"

#include <functional>
#include <string>
#include <vector>

class TSourceRows;

// A new batch: the marks of the last one go.
void BeginBatchReport(TSourceRows* list);
// The file's account: its row, found by its exact path, gets its mark. A file not reached keeps none.
void ReportFileEnd(TSourceRows* list, const TFileResult& result);
// The batch is over: one notification, when any file was taken. whenSent, when given, runs once the
// notification is out (or at once when there is none), at most a moment later.
void FinishBatchReport(const TBatchReport& report, std::function<void()> whenSent = {});
// The results of the last batch, in the order the files were handed in.
const std::vector<TFileResult>& BatchResults();
