// TSourceRows: the source list as plain values, for the parts that read it or change it without a
// widget (the batch, the adder, the keeper). The list window implements it.
#pragma once

#include "FileOutcome.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QAbstractItemModel;
class QObject;

// One row's cells and, after a batch, its mark.
struct TSourceRow {
    std::array<QString, 7> Cells;
    // The file's length as probed, finer than its duration cell; 0 when not known (a restored row).
    int64_t DurationMs = 0;
    bool Marked = false;
    TFileOutcome Mark = TFileOutcome::Done;
    QString MarkText;
};

class TSourceRows {
  public:
    // Cell indices of a row.
    enum : int {
        colCheck = 0, // "True": the row is converted; hidden
        colFileName = 1,
        colFileSize = 2,
        colDuration = 3,
        colStartTime = 4,
        colEndTime = 5,
        colCutTime = 6,
        ColumnCount = 7
    };

    virtual int RowCount() const = 0;
    virtual QString CellText(int row, int column) const = 0;
    virtual int64_t DurationMs(int row) const = 0;
    virtual TSourceRow RowValues(int row) const = 0;
    // Appends a row without touching the selection or the focused row.
    virtual void AppendRowValues(const TSourceRow& row) = 0;
    virtual void SetCellText(int row, int column, const QString& text) = 0;
    // The selected rows in list order (not in the order they were picked).
    virtual std::vector<int> SelectedRowIndices() const = 0;
    virtual void RemoveAllRows() = 0;
    virtual void ClearMarks() = 0;
    // Marks the first row whose file cell is `path` exactly; nothing when no row holds it.
    virtual void MarkPath(const std::string& path, TFileOutcome outcome, const std::string& text) = 0;
    // The list as an object: what hangs on it (helpers, connections) goes with it.
    virtual QObject* RowsObject() const = 0;
    virtual const QAbstractItemModel* RowsModel() const = 0;

  protected:
    ~TSourceRows() = default;
};

// End minus start of the row's own cells, in seconds: its cut length.
int64_t RowCutSeconds(const TSourceRows& list, int row);
// The cut length handed to the encoder. The cells hold whole seconds, so an end at the file's end (the end
// cell equal to the duration cell) stands for the file's real end: the length is rounded up to reach it,
// from the probed length, or by a second when that is not known; the encoder stops at the end of its input.
// Any other end keeps its whole-second cut.
int64_t SecondsToConvert(int64_t startSeconds, int64_t endSeconds, int64_t durationSeconds,
                         int64_t durationMs);
int64_t RowSecondsToConvert(const TSourceRows& list, int row);
// The last row whose file cell is `path` exactly (paths that differ in letter case are different
// files); -1 when none is.
int LastRowOf(const TSourceRows& list, const std::string& path);
