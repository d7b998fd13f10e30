/*
 * Keeps the source list on disk so it survives a kill, and offers lists left by earlier runs.
 * Every change signal of the list's model arms a 250 ms single-shot timer, and its timeout saves a
 * snapshot through the writer. SaveNow and Close write at once and flush; Close also marks the
 * last snapshot closed and releases the file. Lists claimed from earlier runs wait in Left until
 * OfferRecovery asks about each one, restores its rows through RestoreRows and reports any
 * left-out files in one message. Row outcomes are stored as the words done, failed and stopped.
 */
#include "SourceListKeeper.h"

#include "MediaProbe.h"
#include "SourceRows.h"
#include "TextOps.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <QAbstractItemModel>
#include <QSet>

#include <sys/stat.h>

namespace {

// Often enough that a kill loses at most this much; seldom enough that adding thousands of files costs
// a snapshot a few times a second, not one per row.
constexpr int kCoalesceMs = 250;
// The message about gone files names this many; a longer list ends with a count.
constexpr int kNamedMissing = 20;

// This is the most recently constructed keeper, and only that keeper's destructor clears it;
// Current returns it.
TSourceListKeeper* g_current = nullptr;

void LogLine(const std::string& line) {
    TAppFunc().WriteLog(line);
}

// Stopped and NotReached both leave the switch and become "stopped", so a saved list never holds a
// not-reached mark.
QString MarkName(TFileOutcome outcome) {
    switch (outcome) {
    case TFileOutcome::Done:
        return QStringLiteral("done");
    case TFileOutcome::Failed:
        return QStringLiteral("failed");
    case TFileOutcome::Stopped:
    case TFileOutcome::NotReached: // never marked on a row; kept as not converted
        break;
    }
    return QStringLiteral("stopped");
}

// Any word other than done or failed, including an unknown one, reads back as Stopped.
TFileOutcome OutcomeOf(const QString& mark) {
    if (mark == QLatin1String("done")) return TFileOutcome::Done;
    if (mark == QLatin1String("failed")) return TFileOutcome::Failed;
    return TFileOutcome::Stopped;
}

} // namespace

TSourceListKeeper::TSourceListKeeper(TSourceRows* list, const std::string& folder, int64_t pid)
    : ListAlive(list->RowsObject()), List(list), Folder(folder, pid, LogLine) {
    Left = Folder.ClaimOrphans();
    // When the own file cannot be taken there is no Writer: every save then does nothing and Path
    // returns an empty string.
    if (Folder.TakeOwnFile()) Writer = std::make_unique<TSourceListWriter>(Folder.OwnPath(), LogLine);

    Coalesce.setSingleShot(true);
    Coalesce.setInterval(kCoalesceMs);
    connect(&Coalesce, &QTimer::timeout, this, [this] {
        // The list may be gone by the time the timer fires; then nothing is written.
        if (Writer && ListAlive && !Closed) Writer->Save(SnapshotOf(List));
    });
    const QAbstractItemModel* model = list->RowsModel();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &TSourceListKeeper::Changed);
    // Reorders, layout changes and resets arm the save as well as inserts, removals and cell
    // edits.
    connect(model, &QAbstractItemModel::layoutChanged, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &TSourceListKeeper::Changed);
    g_current = this;
}

TSourceListKeeper::~TSourceListKeeper() {
    if (g_current == this) g_current = nullptr;
    // Whatever is pending is written; without Close it stays unclosed, to be offered at the next start.
    Writer.reset();
    // The file is released only after the writer is gone, so its pending write lands first.
    Folder.ReleaseOwnFile();
}

TSourceListKeeper* TSourceListKeeper::Current() {
    return g_current;
}

std::string TSourceListKeeper::Path() const {
    return Writer ? Folder.OwnPath() : std::string();
}

void TSourceListKeeper::Changed() {
    // Not restarted by every change: a long run of changes is still written every few hundred ms.
    if (!Closed && !Coalesce.isActive()) Coalesce.start();
}

void TSourceListKeeper::SaveNow() {
    if (!Writer || !ListAlive || Closed) return;
    // Stopping the timer replaces the pending coalesced save with this one, so the same state is
    // not written again after it.
    Coalesce.stop();
    Writer->Save(SnapshotOf(List));
    Writer->Flush();
}

void TSourceListKeeper::Close() {
    if (Closed) return;
    // A second call returns at once; from here on, Changed, SaveNow and the timer's save all do
    // nothing.
    Closed = true;
    Coalesce.stop();
    if (Writer) {
        // With the list gone an empty list is still written, so the file still records that it was
        // closed.
        TSavedList last = ListAlive ? SnapshotOf(List) : TSavedList();
        last.Closed = true;
        Writer->Save(std::move(last));
        Writer->Flush();
    }
    Folder.ReleaseOwnFile();
}

void TSourceListKeeper::OfferRecovery(const std::function<bool(const QString& question)>& ask) {
    // The orphans are moved out first so that a second call finds nothing left to offer; clear()
    // leaves Left in a definite state.
    std::vector<TOrphanList> orphans = std::move(Left);
    Left.clear();
    for (TOrphanList& orphan : orphans) {
        if (!ListAlive) return;
        if (!ask(RestoreQuestion(orphan.List))) {
            // A declined list is discarded, so it is not offered again.
            TSourceListFolder::Discard(orphan);
            continue;
        }
        // Checked again after ask, since the list can go while the question is open.
        if (!ListAlive) return;
        const TRestoreReport report = RestoreRows(List, orphan.List);
        // The rows are in this instance's own file before the old one goes; where this instance cannot
        // keep a file, the old one stays to be offered again.
        SaveNow();
        if (Writer) TSourceListFolder::Discard(orphan);
        // Without a CommonLib the report is dropped without a message.
        if (!report.Empty() && CommonLib) CommonLib->ShowMessageBox(LeftOutText(report).toStdString(), 1);
    }
}

TSavedList TSourceListKeeper::SnapshotOf(const TSourceRows* list) {
    TSavedList saved;
    saved.Rows.reserve(size_t(list->RowCount()));
    for (int i = 0, n = list->RowCount(); i < n; ++i) {
        const TSourceRow values = list->RowValues(i);
        TSavedRow row;
        row.Cells = values.Cells;
        // Only a marked row saves a Mark; an unmarked row saves an empty one, which RestoreRows
        // reads back as unmarked.
        if (values.Marked) {
            row.Mark = MarkName(values.Mark);
            row.MarkText = values.MarkText;
        }
        saved.Rows.push_back(std::move(row));
    }
    return saved;
}

// Each saved row goes through CheckRestoredRow. One already listed is merged without a probe, and
// one whose file stat cannot find is reported missing. The rest are measured afresh, then either
// refused with a reason or appended, with any changes noted.
TSourceListKeeper::TRestoreReport TSourceListKeeper::RestoreRows(TSourceRows* list, const TSavedList& saved) {
    QSet<QString> listed;
    for (int i = 0; i < list->RowCount(); ++i)
        listed.insert(list->CellText(i, TSourceRows::colFileName));
    TRestoreReport report;
    // One probe serves every row, with its 15 s default limit and no cancel hook. The probing
    // happens on the calling thread, so each unreadable file can hold it up for that long.
    TMediaProbe probe;
    for (const TSavedRow& savedRow : saved.Rows) {
        const QString& savedName = savedRow.Cells[TSourceRows::colFileName];
        TRestoredRow checked = CheckRestoredRow(savedRow);
        if (checked.Row) {
            const QString& path = checked.Row->Cells[TSourceRows::colFileName];
            // The same file twice is one row: the first one kept, and none probed again.
            if (listed.contains(path)) {
                report.Merged << path;
                continue;
            }
            struct stat info {};
            const std::string file = TextToPath(path);
            if (::stat(file.c_str(), &info) != 0) {
                // It is reported by its saved name and not probed.
                report.Missing << savedName;
                continue;
            }
            // The checks below see what MeasureRestoredRow made of the fresh duration (-1 when
            // unreadable) and the file's size.
            MeasureRestoredRow(checked, probe.DurationMs(file), int64_t(info.st_size));
        }
        if (checked.Vanished) {
            report.Missing << savedName;
            continue;
        }
        // Also reached when CheckRestoredRow refused the row outright; its reason is written
        // beside the saved name.
        if (!checked.Row) {
            report.Refused << savedName + QStringLiteral(" (") + checked.Reason + QLatin1Char(')');
            continue;
        }
        const TSavedRow& row = *checked.Row;
        const QString& path = row.Cells[TSourceRows::colFileName];
        // A changed row is still appended, with its cells as made to fit; this only reports it.
        if (!checked.Changed.isEmpty())
            report.Changed << path + QStringLiteral(" (") + checked.Changed + QLatin1Char(')');
        TSourceRow values;
        values.Cells = row.Cells;
        values.DurationMs = checked.DurationMs;
        values.Marked = !row.Mark.isEmpty();
        if (values.Marked) {
            values.Mark = OutcomeOf(row.Mark);
            values.MarkText = row.MarkText;
        }
        list->AppendRowValues(values);
        // Recorded so that a later saved row for the same file is merged instead of appended
        // twice.
        listed.insert(path);
    }
    return report;
}

QString TSourceListKeeper::RestoreQuestion(const TSavedList& saved) {
    const size_t rows = saved.Rows.size();
    // For three saved rows of which RowsNotConverted counts one, this reads "3 files, 1 not
    // converted yet."; a single row says "1 file".
    return QStringLiteral("Restore the list from last time? %1 %2, %3 not converted yet.")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(RowsNotConverted(saved));
}

namespace {

// With 25 lines the first 20 are named, each on its own line after the heading, and then "... and
// 5 more." follows.
QString NamedFiles(QString text, const QStringList& lines) {
    for (qsizetype i = 0; i < lines.size() && i < kNamedMissing; ++i)
        text += QLatin1Char('\n') + lines[i];
    if (lines.size() > kNamedMissing)
        text += QStringLiteral("\n... and %1 more.").arg(lines.size() - kNamedMissing);
    return text;
}

} // namespace

QString TSourceListKeeper::MissingFilesText(const QStringList& paths) {
    return NamedFiles(QStringLiteral("These files no longer exist and were left out of the list:"), paths);
}

// Only the non-empty groups appear, in the order missing, refused, changed, merged, separated by a
// blank line; an empty report gives an empty string.
QString TSourceListKeeper::LeftOutText(const TRestoreReport& report) {
    QStringList parts;
    if (!report.Missing.isEmpty()) parts << MissingFilesText(report.Missing);
    if (!report.Refused.isEmpty())
        parts << NamedFiles(QStringLiteral("These files cannot be converted and were left out of the list:"),
                            report.Refused);
    if (!report.Changed.isEmpty())
        parts << NamedFiles(QStringLiteral("These files have changed since the list was kept, and their rows "
                                           "were made to fit them:"),
                            report.Changed);
    if (!report.Merged.isEmpty())
        parts << NamedFiles(QStringLiteral("These files were listed already and are shown once:"),
                            report.Merged);
    return parts.join(QStringLiteral("\n\n"));
}
