#include "ComboFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The room the closed box has for its text, between its frame and its arrow.
int TextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
        .width();
}

int WidestItem(const QComboBox* combo, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    return widest;
}

// The closed box draws its text a pixel in from each side of its room.
constexpr int kLabelInset = 2;

void Condense(QComboBox* combo) {
    const QFont base = combo->parentWidget() ? combo->parentWidget()->font() : QApplication::font();
    QFont font = base;
    const int room = TextRoom(combo) - kLabelInset;
    for (int stretch = QFont::Unstretched; stretch >= QFont::Condensed; stretch -= 5) {
        font.setStretch(stretch);
        if (WidestItem(combo, font) <= room) break;
    }
    if (font != combo->font()) combo->setFont(font);
    // Set outright, or the opened list would inherit the box's stretch.
    QFont list = base;
    list.setStretch(QFont::Unstretched);
    combo->view()->setFont(list);
}

void Refit(QComboBox* combo, bool condense) {
    if (condense) Condense(combo);
    combo->view()->setMinimumWidth(ComboItemsWidth(combo));
    const QString text = combo->currentText();
    const bool cut = combo->fontMetrics().horizontalAdvance(text) > TextRoom(combo);
    combo->setToolTip(cut ? text : QString());
}

} // namespace

int ComboItemsWidth(const QComboBox* combo) {
    const int widest = WidestItem(combo, combo->view()->font());
    // The item's margins, the list's frame and a scroll bar, should the list grow one.
    const int extra = 4 * combo->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, combo) + 16 +
                      2 * combo->view()->frameWidth() +
                      combo->view()->verticalScrollBar()->sizeHint().width();
    return widest + extra;
}

void FitComboToItems(QComboBox* combo, bool condenseToFit) {
    QAbstractItemModel* model = combo->model();
    const auto refit = [combo, condenseToFit] { Refit(combo, condenseToFit); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, refit);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, refit);
    Refit(combo, condenseToFit);
}

namespace {

// Runs a step once, when the watched window first shows.
class TOnFirstShow : public QObject {
  public:
    TOnFirstShow(QObject* parent, std::function<void()> step) : QObject(parent), Step(std::move(step)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && Step) {
            std::exchange(Step, nullptr)();
            watched->removeEventFilter(this);
        }
        return false;
    }

  private:
    std::function<void()> Step;
};

} // namespace

void FitFileDialogColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>();
    if (!view || !view->header() || view->header()->count() < 4) return;
    QHeaderView* header = view->header();
    const QFontMetrics metrics = view->fontMetrics();
    // Room beside the text: the cell's margins and the header's sort mark.
    const int extra = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 24;
    const auto fit = [&](int column, const QStringList& samples) {
        int width = header->sectionSizeHint(column);
        for (const QString& sample : samples)
            width = std::max(width, metrics.horizontalAdvance(sample) + extra);
        header->resizeSection(column, width);
        return width;
    };

    // The widest size text: four digits, two decimals and the longest unit.
    const QLocale locale;
    QStringList sizes;
    for (const QString& unit :
         {QStringLiteral("bytes"), QStringLiteral("KiB"), QStringLiteral("MiB"), QStringLiteral("GiB")})
        sizes << locale.toString(1023.99, 'f', 2) + QLatin1Char(' ') + unit;
    // The types of the files the filters admit, and a folder's.
    const QMimeDatabase mimes;
    QStringList types{mimes.mimeTypeForName(QStringLiteral("inode/directory")).comment()};
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    for (const QString& filter : dialog.nameFilters())
        for (const QRegularExpressionMatch& match : pattern.globalMatch(filter))
            types << mimes
                         .mimeTypeForFile(QStringLiteral("x.") + match.captured(1),
                                          QMimeDatabase::MatchExtension)
                         .comment();
    // A late time of each month, in the user's short format.
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
        dates << QLocale::system().toString(QDateTime(QDate(2026, month, 28), QTime(23, 59, 59)),
                                            QLocale::ShortFormat);

    const int others = fit(1, sizes) + fit(2, types) + fit(3, dates);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Names want room of their own beside the other columns; the dialog grows for them when it first
    // shows, once its parts have their real sizes.
    const int nameRoom = std::max(260, metrics.horizontalAdvance(QLatin1Char('x')) * 34);
    auto* grow = new TOnFirstShow(&dialog, [&dialog, view, nameRoom, others] {
        const int missing =
            nameRoom + others + view->verticalScrollBar()->sizeHint().width() - view->viewport()->width();
        if (missing > 0) dialog.resize(dialog.width() + missing, dialog.height());
    });
    dialog.installEventFilter(grow);
}
