#include "SourceRows.h"

#include "TextOps.h"

int64_t RowCutSeconds(const TSourceRows& list, int row) {
    const int64_t start = TimeTextToSeconds(list.CellText(row, TSourceRows::colStartTime).toStdString());
    const int64_t end = TimeTextToSeconds(list.CellText(row, TSourceRows::colEndTime).toStdString());
    return end - start;
}

int LastRowOf(const TSourceRows& list, const std::string& path) {
    const QString name = PathToText(path);
    int found = -1;
    for (int i = 0; i < list.RowCount(); ++i)
        if (list.CellText(i, TSourceRows::colFileName) == name) found = i;
    return found;
}
