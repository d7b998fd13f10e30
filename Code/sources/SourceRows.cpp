/*
 * Derives a row's cut length in whole seconds from its time cells, and finds a row by its file
 * cell. RowSecondsToConvert feeds SecondsToConvert with the row's start, end and duration cells
 * plus its probed milliseconds.
 */
#include "SourceRows.h"

#include "TextOps.h"

int64_t RowCutSeconds(const TSourceRows& list, int row) {
    const int64_t start = TimeTextToSeconds(list.CellText(row, TSourceRows::colStartTime).toStdString());
    const int64_t end = TimeTextToSeconds(list.CellText(row, TSourceRows::colEndTime).toStdString());
    return end - start;
}

int64_t SecondsToConvert(int64_t startSeconds, int64_t endSeconds, int64_t durationSeconds,
                         int64_t durationMs) {
    // An end short of the file's end, a start past the end, or a non-positive duration keeps the
    // plain difference, which can be negative.
    if (endSeconds != durationSeconds || startSeconds > endSeconds || durationSeconds <= 0)
        return endSeconds - startSeconds;
    // A probed length that does not match the cell (a list edited since) is no better than none.
    const bool known = durationMs / 1000 == durationSeconds;
    // For example, duration 90 with 90400 ms gives (90400+999)/1000 = 91, so start 10 yields 81;
    // with 0 ms, 0 ≠ 90 and 90+1 is used.
    const int64_t realEnd = known ? (durationMs + 999) / 1000 : durationSeconds + 1;
    return realEnd - startSeconds;
}

int64_t RowSecondsToConvert(const TSourceRows& list, int row) {
    const auto seconds = [&](int column) {
        return TimeTextToSeconds(list.CellText(row, column).toStdString());
    };
    return SecondsToConvert(seconds(TSourceRows::colStartTime), seconds(TSourceRows::colEndTime),
                            seconds(TSourceRows::colDuration), list.DurationMs(row));
}

int LastRowOf(const TSourceRows& list, const std::string& path) {
    const QString name = PathToText(path);
    int found = -1;
    // The scan does not stop at a match, so the last duplicate row wins.
    for (int i = 0; i < list.RowCount(); ++i)
        if (list.CellText(i, TSourceRows::colFileName) == name) found = i;
    return found;
}
