#include "SourceAdder.h"

#include "MediaProbe.h"
#include "SourceRows.h"
#include "Unit_CommonLib.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <system_error>
#include <utility>

namespace {

const char* const FilesReadingError = "Files reading error! Please check your files.";

} // namespace

TSourceAdder* TSourceAdder::Find(const TSourceRows* list) {
    return list ? list->RowsObject()->findChild<TSourceAdder*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

TSourceAdder* TSourceAdder::Of(TSourceRows* list, TCommonLib& lib) {
    if (TSourceAdder* adder = Find(list)) return adder;
    return new TSourceAdder(list, lib);
}

TSourceAdder::TSourceAdder(TSourceRows* list, TCommonLib& lib)
    : QObject(list->RowsObject()), ListAlive(list->RowsObject()), List(list), Lib(lib) {}

TSourceAdder::~TSourceAdder() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
        Jobs.clear();
    }
    Wake.notify_all();
    // A probe under way gives up at once, so a window closed during an addition closes without delay.
    if (Worker.joinable()) Worker.join();
}

void TSourceAdder::Add(const TStringList& paths, bool collectFailures) {
    {
        std::lock_guard<std::mutex> guard(Lock);
        for (const std::string& path : paths) {
            // Files listed already are not probed at all; a repeat inside `paths` is caught on appending.
            if (Listed(path)) continue;
            Jobs.push_back({Generation, path, collectFailures});
            ++Pending;
        }
        if (!Worker.joinable()) Worker = std::thread(&TSourceAdder::Work, this);
    }
    Wake.notify_one();
    if (Waiting == 0) WaitUntilDone();
}

TStringList TSourceAdder::TakeFailures() {
    return std::exchange(Failures, TStringList());
}

bool TSourceAdder::WaitUntilDone() {
    if (!Busy()) return true;
    const QPointer<TSourceAdder> alive(this);
    QEventLoop loop;
    connect(this, &TSourceAdder::Finished, &loop, &QEventLoop::quit);
    ++Waiting;
    loop.exec();
    // The loop also ends when the program is ending, and then the list may be gone with this adder.
    if (!alive) return false;
    --Waiting;
    return !Busy();
}

void TSourceAdder::Cancel() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Pending -= int(Jobs.size());
        Jobs.clear();
        ++Generation;
    }
    // Results already on their way are dropped as they arrive.
    if (Pending == 0 && !Draining) emit Finished();
}

void TSourceAdder::Work() {
    TMediaProbe probe;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(Lock);
            Wake.wait(guard, [this] { return Stopping || !Jobs.empty(); });
            if (Stopping) return;
            job = std::move(Jobs.front());
            Jobs.pop_front();
        }
        probe.SetCancelled(
            [this, generation = job.Generation] { return Stopping || Generation != generation; });
        Probed result;
        result.Generation = job.Generation;
        result.Path = std::move(job.Path);
        result.Collect = job.Collect;
        result.Seconds = Lib.ProbeDuration(result.Path, probe, &result.DurationMs);
        // Read before the row exists, so a file that vanished after its probe leaves no half-filled row.
        if (result.Seconds > 0) {
            try {
                result.Size = Lib.GetFileSizeBytes(result.Path);
                result.SizeRead = true;
            } catch (const std::system_error&) {
            }
        }
        QMetaObject::invokeMethod(
            this, [this, result] { Arrived(result); }, Qt::QueuedConnection);
    }
}

void TSourceAdder::Arrived(const Probed& result) {
    Ready.push_back(result);
    Drain();
}

// Appends the rows of the results in order. A warning box waits for the user; results that come in
// meanwhile queue behind it, so rows and boxes keep the order of the files.
void TSourceAdder::Drain() {
    if (Draining) return;
    Draining = true;
    const QPointer<TSourceAdder> alive(this);
    while (!Ready.empty()) {
        const Probed result = std::move(Ready.front());
        Ready.pop_front();
        --Pending;
        if (result.Generation != Generation || !ListAlive || Listed(result.Path)) continue;
        const std::string duration = Lib.SecondsToTimeText(result.Seconds);
        if (duration != "00:00:00" && result.SizeRead) {
            Append(result, duration);
            continue;
        }
        if (result.Collect) {
            Failures.push_back(result.Path);
            continue;
        }
        Lib.ShowMessageBox(FilesReadingError, 1);
        if (!alive) return;
    }
    Draining = false;
    if (Pending == 0) emit Finished();
}

bool TSourceAdder::Listed(const std::string& path) const {
    if (!ListAlive) return false;
    const QString text = PathToText(path);
    for (int i = 0, n = List->RowCount(); i < n; ++i)
        if (List->CellText(i, TSourceRows::colFileName) == text) return true;
    return false;
}

void TSourceAdder::Append(const Probed& result, const std::string& duration) {
    // All cells are written before the window gets to paint again.
    TSourceRow row;
    row.Cells[TSourceRows::colCheck] = QStringLiteral("True");
    row.Cells[TSourceRows::colFileName] = PathToText(result.Path);
    row.Cells[TSourceRows::colFileSize] = QString::fromStdString(Lib.SizeToText(result.Size));
    row.Cells[TSourceRows::colDuration] = QString::fromStdString(duration);
    row.Cells[TSourceRows::colStartTime] = QStringLiteral("00:00:00");
    row.Cells[TSourceRows::colEndTime] = QString::fromStdString(duration);
    row.Cells[TSourceRows::colCutTime] = QString::fromStdString(duration);
    row.DurationMs = result.DurationMs;
    List->AppendRowValues(row);
}
