/*
 * Keeps one account of the last batch in a function-local static. BeginBatchReport empties it and
 * the list's marks, and ReportFileEnd appends each file and marks its row. FinishBatchReport
 * replaces the account with the batch's own report before it notifies.
 */
#include "BatchReport.h"

#include "DesktopNotification.h"
#include "SourceRows.h"

#include <algorithm>

namespace {

TBatchReport& LastReport() {
    static TBatchReport report;
    return report;
}

} // namespace

void BeginBatchReport(TSourceRows* list) {
    LastReport() = TBatchReport();
    list->ClearMarks();
}

void ReportFileEnd(TSourceRows* list, const TFileResult& result) {
    LastReport().Files.push_back(result);
    if (result.Outcome == TFileOutcome::NotReached) return;
    // Rows may have been removed after a Stop gave the main window back: the path finds the row, if any.
    list->MarkPath(result.Path, result.Outcome, OutcomeText(result));
}

void FinishBatchReport(const TBatchReport& report, std::function<void()> whenSent) {
    LastReport() = report;
    const bool taken = std::any_of(report.Files.begin(), report.Files.end(), [](const TFileResult& r) {
        return r.Outcome != TFileOutcome::NotReached;
    });
    // With no file taken there is no notification, but whenSent still runs so the caller's
    // follow-up is not lost.
    if (!taken) {
        if (whenSent) whenSent();
        return;
    }
    const TBatchNotice notice = BatchNotice(report);
    SendDesktopNotification(notice.Summary, notice.Body, std::move(whenSent));
}

const std::vector<TFileResult>& BatchResults() {
    return LastReport().Files;
}
