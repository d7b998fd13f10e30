#include "SourceListKeeper.h"

#include "SourceRows.h"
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

TSourceListKeeper* g_current = nullptr;

void LogLine(const std::string& line) {
    // The list is a safety net: a log that cannot be written must not take the program down with it.
    try {
        TAppFunc().WriteLog(line);
    } catch (const std::exception&) {
    }
}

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

TFileOutcome OutcomeOf(const QString& mark) {
    if (mark == QLatin1String("done")) return TFileOutcome::Done;
    if (mark == QLatin1String("failed")) return TFileOutcome::Failed;
    return TFileOutcome::Stopped;
}

bool IsRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(path.toStdString().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

TSourceListKeeper::TSourceListKeeper(TSourceRows* list, const std::string& folder, int64_t pid)
    : ListAlive(list->RowsObject()), List(list), Folder(folder, pid, LogLine) {
    Left = Folder.ClaimOrphans();
    if (Folder.TakeOwnFile()) Writer = std::make_unique<TSourceListWriter>(Folder.OwnPath(), LogLine);

    Coalesce.setSingleShot(true);
    Coalesce.setInterval(kCoalesceMs);
    connect(&Coalesce, &QTimer::timeout, this, [this] {
        if (Writer && ListAlive && !Closed) Writer->Save(SnapshotOf(List));
    });
    const QAbstractItemModel* model = list->RowsModel();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TSourceListKeeper::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &TSourceListKeeper::Changed);
    g_current = this;
}

TSourceListKeeper::~TSourceListKeeper() {
    if (g_current == this) g_current = nullptr;
    // Whatever is pending is written; without Close it stays unclosed, to be offered at the next start.
    Writer.reset();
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
    Coalesce.stop();
    Writer->Save(SnapshotOf(List));
    Writer->Flush();
}

void TSourceListKeeper::Close() {
    if (Closed) return;
    Closed = true;
    Coalesce.stop();
    if (Writer) {
        TSavedList last = ListAlive ? SnapshotOf(List) : TSavedList();
        last.Closed = true;
        Writer->Save(std::move(last));
        Writer->Flush();
    }
    Folder.ReleaseOwnFile();
}

void TSourceListKeeper::OfferRecovery(const std::function<bool(const QString& question)>& ask) {
    std::vector<TOrphanList> orphans = std::move(Left);
    Left.clear();
    for (TOrphanList& orphan : orphans) {
        if (!ListAlive) return;
        if (!ask(RestoreQuestion(orphan.List))) {
            TSourceListFolder::Discard(orphan);
            continue;
        }
        if (!ListAlive) return;
        const QStringList missing = RestoreRows(List, orphan.List);
        // The rows are in this instance's own file before the old one goes; where this instance cannot
        // keep a file, the old one stays to be offered again.
        SaveNow();
        if (Writer) TSourceListFolder::Discard(orphan);
        if (!missing.isEmpty() && CommonLib)
            CommonLib->ShowMessageBox(MissingFilesText(missing).toStdString(), 1);
    }
}

TSavedList TSourceListKeeper::SnapshotOf(const TSourceRows* list) {
    TSavedList saved;
    saved.Rows.reserve(size_t(list->RowCount()));
    for (int i = 0, n = list->RowCount(); i < n; ++i) {
        const TSourceRow values = list->RowValues(i);
        TSavedRow row;
        row.Cells = values.Cells;
        if (values.Marked) {
            row.Mark = MarkName(values.Mark);
            row.MarkText = values.MarkText;
        }
        saved.Rows.push_back(std::move(row));
    }
    return saved;
}

QStringList TSourceListKeeper::RestoreRows(TSourceRows* list, const TSavedList& saved) {
    QSet<QString> listed;
    for (int i = 0; i < list->RowCount(); ++i)
        listed.insert(list->CellText(i, TSourceRows::colFileName));
    QStringList missing;
    for (const TSavedRow& row : saved.Rows) {
        const QString& path = row.Cells[TSourceRows::colFileName];
        if (listed.contains(path)) continue;
        if (!IsRegularFile(path)) {
            missing << path;
            continue;
        }
        TSourceRow values;
        values.Cells = row.Cells;
        values.Marked = !row.Mark.isEmpty();
        if (values.Marked) {
            values.Mark = OutcomeOf(row.Mark);
            values.MarkText = row.MarkText;
        }
        list->AppendRowValues(values);
        listed.insert(path);
    }
    return missing;
}

QString TSourceListKeeper::RestoreQuestion(const TSavedList& saved) {
    return QStringLiteral("Restore the list from last time? %1 files, %2 not converted yet.")
        .arg(saved.Rows.size())
        .arg(RowsNotConverted(saved));
}

QString TSourceListKeeper::MissingFilesText(const QStringList& paths) {
    QString text = QStringLiteral("These files no longer exist and were left out of the list:");
    for (qsizetype i = 0; i < paths.size() && i < kNamedMissing; ++i)
        text += QLatin1Char('\n') + paths[i];
    if (paths.size() > kNamedMissing)
        text += QStringLiteral("\n... and %1 more.").arg(paths.size() - kNamedMissing);
    return text;
}
