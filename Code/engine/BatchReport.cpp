#include "BatchReport.h"

#include "DesktopNotification.h"
#include "EncoderMessage.h"
#include "SourceTreeList.h"

#include <QTreeWidget>

namespace {

std::vector<TFileResult>& Results() {
    static std::vector<TFileResult> results;
    return results;
}

} // namespace

void BeginBatchReport(QTreeWidget* list) {
    Results().clear();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        TSourceTreeList::ClearMark(list->topLevelItem(i));
}

TFileResult ReportFileEnd(QTreeWidget* list, const std::string& path, const TEncoderRun& run) {
    TFileResult result = ResultOfRun(path, run);
    Results().push_back(result);
    // Rows may have been removed after a Stop gave the main window back: the path finds the row, if any.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (TSourceTreeList::Cell(row, TSourceTreeList::colFileName) != path) continue;
        TSourceTreeList::SetMark(row, result.Outcome, OutcomeText(result));
        break;
    }
    return result;
}

void FinishBatchReport() {
    if (Results().empty()) return;
    const TBatchNotice notice = BatchNotice(Results());
    SendDesktopNotification(notice.Summary, notice.Body);
}

const std::vector<TFileResult>& BatchResults() { return Results(); }

std::string EncoderErrorLogLine(const std::string& path, const TEncoderRun& run) {
    std::string line = "Encoder error. ->" + path + " (" + run.EndText + ")";
    const std::string message = run.StopRequested ? std::string() : EncoderLastMessageLine(run.Output);
    return message.empty() ? line : line + ": " + message;
}
