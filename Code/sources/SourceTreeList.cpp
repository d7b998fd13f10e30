#include "SourceTreeList.h"

#include "ElidedLabel.h"
#include "SkinPictures.h"
#include "Unit_CommonLib.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QUrl>

const char* const TSourceTreeList::RowsMimeType = "application/x-vantorel-source-rows";

namespace {

const char* const Captions[TSourceTreeList::ColumnCount] = {
    "", "File Name", "File Size", "Duration", "Start Time", "End Time", "Cut Time"};
// Relative widths of the visible columns; they share the grid's width.
const int Weights[TSourceTreeList::ColumnCount] = {0, 68, 28, 28, 28, 28, 28};

constexpr int kOutcomeRole = Qt::UserRole + 1;
constexpr int kOutcomeTextRole = Qt::UserRole + 2;
// The probed length in milliseconds, on the duration cell.
constexpr int kDurationMsRole = Qt::UserRole + 3;

// The mark's picture, or a plain coloured dot where the pictures are missing.
QIcon MarkIcon(TFileOutcome outcome) {
    const char* name = outcome == TFileOutcome::Done     ? "markDone"
                       : outcome == TFileOutcome::Failed ? "markFailed"
                                                         : "markStopped";
    QPixmap picture = LoadSkinPicture(QString::fromLatin1(name));
    if (picture.isNull()) {
        picture = QPixmap(14, 14);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(outcome == TFileOutcome::Done     ? QColor(0x22, 0xc5, 0x5e)
                   : outcome == TFileOutcome::Failed ? QColor(0xef, 0x44, 0x44)
                                                     : QColor(0xf5, 0x9e, 0x0b));
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    }
    return QIcon(picture);
}

// The file cell: a path that keeps the file's name in sight, in rows tall enough for a mark from the start
// (the rows do not jump when the first one appears) and for the letters below the line: an underscore or a
// "q" under the grid line would be lost.
class TFileCellDelegate : public TPathDelegate {
  public:
    using TPathDelegate::TPathDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (cell.icon.isNull()) {
            // Measured as if it carried a mark already.
            if (Mark.isNull()) Mark = MarkIcon(TFileOutcome::Done);
            cell.icon = Mark;
            cell.features |= QStyleOptionViewItem::HasDecoration;
            cell.decorationSize = Mark.actualSize(cell.decorationSize);
        }
        const QStyle* look = cell.widget ? cell.widget->style() : QApplication::style();
        QSize size = look->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), cell.widget);
        size.setHeight(std::max(size.height(), QFontMetrics(cell.font).height() + kRowPadding));
        return size;
    }

  private:
    // Above and below the text, the grid line under the row included.
    static constexpr int kRowPadding = 4;
    mutable QIcon Mark;
};

// A row whose hidden check cell reads to a screen reader as what it is, a check that the file is to be
// converted, and not as its text.
class TSourceRowItem : public QTreeWidgetItem {
  public:
    QVariant data(int column, int role) const override {
        if (column == TSourceTreeList::colCheck) {
            if (role == Qt::AccessibleTextRole) return QStringLiteral("convert this file");
            if (role == Qt::CheckStateRole)
                return text(column) == QLatin1String("True") ? Qt::Checked : Qt::Unchecked;
        }
        return QTreeWidgetItem::data(column, role);
    }
};

} // namespace

QStringList LocalFilesOfDrop(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        // The path's own bytes, as the file manager encoded them: a name that is not UTF-8 stays that name.
        if (url.isLocalFile())
            paths << PathToText(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return paths;
}

TSourceTreeList::TSourceTreeList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(ColumnCount);
    QStringList captions;
    for (const char* caption : Captions)
        captions << QString::fromUtf8(caption);
    setHeaderLabels(captions);
    setColumnHidden(colCheck, true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Files of one folder differ at the end of their paths: the folder gives way, the name stays.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegateForColumn(colFileName, new TFileCellDelegate(this));

    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The selection stays visible when the grid loses the focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    QStyle* look = style();
    SetHeaderPictures(
        {look->standardPixmap(QStyle::SP_FileIcon), look->standardPixmap(QStyle::SP_DriveHDIcon),
         look->standardPixmap(QStyle::SP_MediaPlay), look->standardPixmap(QStyle::SP_MediaSkipBackward),
         look->standardPixmap(QStyle::SP_MediaSkipForward),
         look->standardPixmap(QStyle::SP_MediaSeekForward)});
    FitColumns();
}

std::string TSourceTreeList::Cell(const QTreeWidgetItem* row, int column) {
    return TextToPath(row->text(column));
}

void TSourceTreeList::SetCell(QTreeWidgetItem* row, int column, const std::string& text) {
    row->setText(column, PathToText(text));
}

QTreeWidgetItem* TSourceTreeList::AppendRow() {
    auto* row = new TSourceRowItem;
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                  Qt::ItemNeverHasChildren);
    // Adding must not move the focus mark: inserting into an empty grid would otherwise focus the new row.
    QItemSelectionModel* selection = selectionModel();
    const QPersistentModelIndex focused = selection->currentIndex();
    addTopLevelItem(row);
    if (selection->currentIndex() != focused)
        selection->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
    return row;
}

std::vector<QTreeWidgetItem*> TSourceTreeList::SelectedRows() const {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0, n = topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->isSelected()) rows.push_back(row);
    }
    return rows;
}

bool TSourceTreeList::HasSelection() const {
    return selectionModel()->hasSelection();
}

QTreeWidgetItem* TSourceTreeList::FocusedRow() const {
    const QModelIndex index = selectionModel()->currentIndex();
    return index.isValid() ? itemFromIndex(index) : nullptr;
}

void TSourceTreeList::SetFocusedRow(QTreeWidgetItem* row) {
    const QModelIndex index = row ? indexFromItem(row, colFileName) : QModelIndex();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TSourceTreeList::SetHeaderPictures(const QList<QPixmap>& pictures) {
    // A missing picture keeps the one shown before.
    for (int i = 0; i < pictures.size() && i + 1 < ColumnCount; ++i)
        if (!pictures[i].isNull()) headerItem()->setIcon(i + 1, QIcon(pictures[i]));
    FitColumns();
}

namespace {

// The mark is a colour to the eye; a screen reader reads its text as the description of every cell of the
// row, whichever cell it stands on.
void DescribeRow(QTreeWidgetItem* row, const QVariant& text) {
    for (int column = 0; column < TSourceTreeList::ColumnCount; ++column)
        row->setData(column, Qt::AccessibleDescriptionRole, text);
}

} // namespace

void TSourceTreeList::SetMark(QTreeWidgetItem* row, TFileOutcome outcome, const std::string& text) {
    row->setData(colFileName, kOutcomeRole, int(outcome));
    row->setData(colFileName, kOutcomeTextRole, QString::fromStdString(text));
    row->setIcon(colFileName, MarkIcon(outcome));
    DescribeRow(row, QString::fromStdString(text));
}

void TSourceTreeList::ClearMark(QTreeWidgetItem* row) {
    row->setData(colFileName, kOutcomeRole, QVariant());
    row->setData(colFileName, kOutcomeTextRole, QVariant());
    row->setIcon(colFileName, QIcon());
    DescribeRow(row, QVariant());
}

bool TSourceTreeList::HasMark(const QTreeWidgetItem* row) {
    return row->data(colFileName, kOutcomeRole).isValid();
}

TFileOutcome TSourceTreeList::MarkOf(const QTreeWidgetItem* row) {
    return TFileOutcome(row->data(colFileName, kOutcomeRole).toInt());
}

QString TSourceTreeList::MarkText(const QTreeWidgetItem* row) {
    return row->data(colFileName, kOutcomeTextRole).toString();
}

QString TSourceTreeList::CellText(int row, int column) const {
    return topLevelItem(row)->text(column);
}

TSourceRow TSourceTreeList::RowValues(int index) const {
    const QTreeWidgetItem* item = topLevelItem(index);
    TSourceRow row;
    for (int column = 0; column < ColumnCount; ++column)
        row.Cells[size_t(column)] = item->text(column);
    row.DurationMs = item->data(colDuration, kDurationMsRole).toLongLong();
    row.Marked = HasMark(item);
    if (row.Marked) {
        row.Mark = MarkOf(item);
        row.MarkText = MarkText(item);
    }
    return row;
}

void TSourceTreeList::AppendRowValues(const TSourceRow& row) {
    QTreeWidgetItem* item = AppendRow();
    for (int column = 0; column < ColumnCount; ++column)
        item->setText(column, row.Cells[size_t(column)]);
    if (row.DurationMs > 0) item->setData(colDuration, kDurationMsRole, qlonglong(row.DurationMs));
    if (row.Marked) SetMark(item, row.Mark, row.MarkText.toStdString());
}

int64_t TSourceTreeList::DurationMs(int row) const {
    return topLevelItem(row)->data(colDuration, kDurationMsRole).toLongLong();
}

void TSourceTreeList::SetCellText(int row, int column, const QString& text) {
    topLevelItem(row)->setText(column, text);
    viewport()->update();
}

std::vector<int> TSourceTreeList::SelectedRowIndices() const {
    std::vector<int> indices;
    for (QTreeWidgetItem* row : SelectedRows())
        indices.push_back(indexOfTopLevelItem(row));
    return indices;
}

void TSourceTreeList::ClearMarks() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        ClearMark(topLevelItem(i));
}

void TSourceTreeList::MarkPath(const std::string& path, TFileOutcome outcome, const std::string& text) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (Cell(row, colFileName) != path) continue;
        SetMark(row, outcome, text);
        break;
    }
}

QString TSourceTreeList::CellToolTip(const QTreeWidgetItem* row, int column) {
    if (column != colFileName) return row->toolTip(column);
    QString tip = row->text(colFileName);
    const QString outcome = row->data(colFileName, kOutcomeTextRole).toString();
    if (!outcome.isEmpty()) tip += QLatin1Char('\n') + outcome;
    return tip;
}

bool TSourceTreeList::edit(const QModelIndex&, EditTrigger, QEvent*) {
    return false;
}

bool TSourceTreeList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? CellToolTip(itemFromIndex(index), index.column()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void TSourceTreeList::startDrag(Qt::DropActions) {
    if (!HasSelection()) return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(RowsMimeType), QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    DroppedOnSelf = false;
    drag->exec(Qt::MoveAction);
    emit RowsDragEnded(DroppedOnSelf);
}

// Every drag over the grid is accepted: rows return to it, files are added through it.
void TSourceTreeList::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void TSourceTreeList::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void TSourceTreeList::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    if (event->mimeData()->hasFormat(QString::fromLatin1(RowsMimeType))) {
        DroppedOnSelf = true;
        return;
    }
    const QStringList paths = LocalFilesOfDrop(event->mimeData());
    if (!paths.isEmpty()) emit FilesDropped(paths);
}

void TSourceTreeList::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void TSourceTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

namespace {

// Keys the list keeps for itself while it has the focus: removing rows and playing them.
bool IsListKey(const QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain &&
           (key == Qt::Key_Delete || key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

} // namespace

bool TSourceTreeList::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsListKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

void TSourceTreeList::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key());
    // Space and Enter play; they do not also change the selection.
    if (IsListKey(event) && event->key() != Qt::Key_Delete) {
        event->accept();
        emit PlayKeyPressed(event->key());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TSourceTreeList::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

void TSourceTreeList::FitColumns() {
    int total = 0;
    for (int weight : Weights)
        total += weight;
    const int room = viewport()->width();
    // The shares first; then every caption (with its picture) whole, the file name giving up the room.
    int widths[ColumnCount] = {};
    int taken = 0;
    for (int column = colFileSize; column < ColumnCount; ++column) {
        widths[column] = std::max(room * Weights[column] / total, header()->sectionSizeHint(column));
        taken += widths[column];
    }
    widths[colFileName] = std::max(room - taken, header()->sectionSizeHint(colFileName));
    for (int column = 1; column < ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
}

void TSourceTreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    // Grid lines: one under the row and one after each visible cell.
    painter->save();
    painter->setPen(palette().color(QPalette::Mid).lighter(135));
    const QRect row = option.rect;
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    for (int column = 1; column < ColumnCount; ++column) {
        if (isColumnHidden(column)) continue;
        const int x = columnViewportPosition(column) + columnWidth(column) - 1;
        painter->drawLine(x, row.top(), x, row.bottom());
    }
    // Where the keyboard is: a frame round the focused row while the list has the focus.
    if (hasFocus() && index.row() == currentIndex().row() && currentIndex().isValid()) {
        const bool selected = selectionModel()->isSelected(index);
        painter->setPen(QPen(
            palette().color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Highlight), 1,
            Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(row.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

void TCommonLib::RemoveSelectedRows(TSourceTreeList* list) {
    // Events are processed between deletions; a second Remove arriving meanwhile must not start over.
    static bool removing = false;
    if (removing || !list->HasSelection()) return;
    removing = true;
    QApplication::processEvents();

    QTreeWidgetItem* focused = list->FocusedRow();
    const QPersistentModelIndex focusedIndex = focused ? list->indexFromItem(focused) : QModelIndex();
    QPersistentModelIndex above;
    if (focused) {
        const int position = list->indexOfTopLevelItem(focused);
        if (position > 0) above = list->indexFromItem(list->Row(position - 1));
    }

    list->setUpdatesEnabled(false);
    while (list->HasSelection()) {
        QApplication::processEvents();
        const std::vector<QTreeWidgetItem*> selected = list->SelectedRows();
        if (selected.empty()) break;
        QTreeWidgetItem* row = selected.front();
        if (above.isValid() && list->itemFromIndex(above) == row) above = QPersistentModelIndex();
        delete row;
    }
    // The row above the old focus takes it over; a focused row that was kept keeps it; else no row has it.
    if (above.isValid()) {
        QTreeWidgetItem* row = list->itemFromIndex(above);
        list->SetFocusedRow(row);
        row->setSelected(true);
    } else if (focusedIndex.isValid()) {
        list->SetFocusedRow(list->itemFromIndex(focusedIndex));
    } else {
        list->SetFocusedRow(nullptr);
    }
    list->setUpdatesEnabled(true);
    removing = false;
}
