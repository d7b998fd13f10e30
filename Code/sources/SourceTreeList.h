// TSourceTreeList: the grid of source files, one flat row per file, seven text cells per row.
#pragma once

#include "FileOutcome.h"
#include "SourceRows.h"

#include <QTreeWidget>

#include <string>
#include <vector>

class TSourceTreeList : public QTreeWidget, public TSourceRows {
    Q_OBJECT
  public:
    static const char* const RowsMimeType;

    explicit TSourceTreeList(QWidget* parent = nullptr);

    static std::string Cell(const QTreeWidgetItem* row, int column);
    static void SetCell(QTreeWidgetItem* row, int column, const std::string& text);

    int RowCount() const override { return topLevelItemCount(); }
    QTreeWidgetItem* Row(int index) const { return topLevelItem(index); }
    // Appends an empty row without touching the selection or the focused row.
    QTreeWidgetItem* AppendRow();
    // The selected rows in list order (not in the order they were picked).
    std::vector<QTreeWidgetItem*> SelectedRows() const;
    bool HasSelection() const;
    QTreeWidgetItem* FocusedRow() const;
    // Makes the row the focused one without changing the selection; nullptr leaves no row focused.
    void SetFocusedRow(QTreeWidgetItem* row);

    // Small pictures beside the six visible captions, in column order.
    void SetHeaderPictures(const QList<QPixmap>& pictures);

    // The mark of how the last batch ended for the row, drawn in its file cell; the text is its tooltip.
    static void SetMark(QTreeWidgetItem* row, TFileOutcome outcome, const std::string& text);
    static void ClearMark(QTreeWidgetItem* row);
    static bool HasMark(const QTreeWidgetItem* row);
    static TFileOutcome MarkOf(const QTreeWidgetItem* row);
    static QString MarkText(const QTreeWidgetItem* row);
    // The tooltip of a cell: the file cell gives the whole path and, after a batch, what happened to it.
    static QString CellToolTip(const QTreeWidgetItem* row, int column);

    // The rows as values, for the parts that need no widget.
    QString CellText(int row, int column) const override;
    int64_t DurationMs(int row) const override;
    TSourceRow RowValues(int row) const override;
    void AppendRowValues(const TSourceRow& row) override;
    void SetCellText(int row, int column, const QString& text) override;
    std::vector<int> SelectedRowIndices() const override;
    void RemoveAllRows() override { clear(); }
    void ClearMarks() override;
    void MarkPath(const std::string& path, TFileOutcome outcome, const std::string& text) override;
    QObject* RowsObject() const override { return const_cast<TSourceTreeList*>(this); }
    const QAbstractItemModel* RowsModel() const override { return model(); }

  signals:
    void Clicked();
    void DoubleClicked();
    void KeyDown(int key);
    // Space or Enter, without modifiers, while the list has the focus.
    void PlayKeyPressed(int key);
    // A drag of rows has ended; droppedOnGrid tells whether it ended over the grid itself.
    void RowsDragEnded(bool droppedOnGrid);
    void FilesDropped(const QStringList& paths);

  protected:
    // No cell ever opens an editor.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    void FitColumns();
    bool DroppedOnSelf = false;
};

// The local files of a drop, in drop order, paths whole.
QStringList LocalFilesOfDrop(const class QMimeData* data);
