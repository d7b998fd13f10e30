// Source list operations of TCommonLib: adding, probing, removing and trimming rows.
#include "Unit_CommonLib.h"

#include "AcceptedFiles.h"
#include "MediaProbe.h"
#include "PlatformFiles.h"
#include "SourceAdder.h"
#include "SourceRows.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace {

std::string Cell(const TSourceRows* list, int row, int column) {
    return TextToPath(list->CellText(row, column));
}

// End minus start of this row's own cells, shown as its cut length.
std::string RowCutText(const TCommonLib& lib, const TSourceRows* list, int row) {
    return lib.SecondsToTimeText(RowCutSeconds(*list, row));
}

// Writes the time into `column` of every selected row, held within that row's own length and short of its
// other end, so that every row keeps a cut of at least one second; each row's cut length follows. Rows of
// different lengths set at once are each held to their own.
void SetSelectedTime(const TCommonLib& lib, TSourceRows* list, int column, int32_t seconds) {
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    for (const int row : list->SelectedRowIndices()) {
        const auto cell = [&](int at) { return lib.TimeTextToSeconds(Cell(list, row, at)); };
        const TRowCut cut =
            column == TSourceRows::colStartTime
                ? CutWithStart(cell(TSourceRows::colDuration), seconds, cell(TSourceRows::colEndTime))
                : CutWithEnd(cell(TSourceRows::colDuration), cell(TSourceRows::colStartTime), seconds);
        list->SetCellText(row, TSourceRows::colStartTime, text(lib.SecondsToTimeText(cut.Start)));
        list->SetCellText(row, TSourceRows::colEndTime, text(lib.SecondsToTimeText(cut.End)));
        list->SetCellText(row, TSourceRows::colCutTime, text(RowCutText(lib, list, row)));
    }
}

} // namespace

TStringList TCommonLib::RemoveDuplicatePaths(const TStringList& paths) const {
    TStringList unique;
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths)
        if (seen.insert(path).second) unique.push_back(path);
    return unique;
}

void TCommonLib::AddSourceFiles(TSourceRows* list, const TStringList& paths) {
    TStringList accepted;
    for (const std::string& path : paths)
        if (HasAcceptedExtension(path)) accepted.push_back(path);
    TSourceAdder::Of(list, *this)->Add(accepted);
}

void TCommonLib::AddStartupFiles(TSourceRows* list, const TStringList& paths) {
    TStringList accepted, left;
    for (const std::string& path : paths) {
        // A relative name is left when the current folder could not be named: it would name another file.
        const std::string reason = path.empty() ? "an empty name, which names no file"
                                   : path.front() != '/'
                                       ? "a relative name, and the current folder cannot be named"
                                       : FileRefusal(path);
        if (reason.empty())
            accepted.push_back(path);
        else
            left.push_back((path.empty() ? std::string("\"\"") : path) + " (" + reason + ")");
    }
    TSourceAdder* adder = TSourceAdder::Of(list, *this);
    adder->Add(accepted, true);
    for (const std::string& path : adder->TakeFailures())
        left.push_back(path + " (cannot be read as a video, or lasts less than a second)");
    if (left.empty()) return;
    std::string text = "These files were not added to the list:";
    for (const std::string& line : left)
        text += "\n" + line;
    ShowMessageBox(text, 1);
}

bool TCommonLib::WaitForSourceFiles(TSourceRows* list) {
    TSourceAdder* adder = TSourceAdder::Find(list);
    return !adder || adder->WaitUntilDone();
}

int32_t TCommonLib::ProbeDuration(const std::string& path, TMediaProbe& probe, int64_t* exactMs) {
    const int64_t milliseconds = probe.DurationMs(path);
    if (exactMs) *exactMs = std::max<int64_t>(milliseconds, 0);
    if (milliseconds <= 0) return 0;
    return int32_t(std::min<int64_t>(milliseconds / 1000, INT32_MAX));
}

int64_t TCommonLib::GetFileSizeBytes(const std::string& path) const {
    const int fd = Platform::OpenFile(path, O_RDONLY | Platform::kOpenCloseOnExec);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open file " + path);
    struct stat info {};
    const int result = ::fstat(fd, &info);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw std::system_error(error, std::generic_category(), "Cannot read the size of " + path);
    return int64_t(info.st_size);
}

bool TCommonLib::ClearRows(TSourceRows* list) {
    // An empty list is what the user asked for: files still being added are not added after all.
    if (TSourceAdder* adder = TSourceAdder::Find(list)) adder->Cancel();
    try {
        list->RemoveAllRows();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TCommonLib::SetSelectedStart(TSourceRows* list, int32_t start) {
    SetSelectedTime(*this, list, TSourceRows::colStartTime, start);
}

void TCommonLib::SetSelectedEnd(TSourceRows* list, int32_t end) {
    SetSelectedTime(*this, list, TSourceRows::colEndTime, end);
}
