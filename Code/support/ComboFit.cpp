#include "ComboFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

// The room the closed box has for its text, between its frame and its arrow.
int TextRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

void Refit(QComboBox* combo) {
    combo->view()->setMinimumWidth(ComboItemsWidth(combo));
    const QString text = combo->currentText();
    const bool cut = combo->fontMetrics().horizontalAdvance(text) > TextRoom(combo);
    combo->setToolTip(cut ? text : QString());
}

} // namespace

int ComboItemsWidth(const QComboBox* combo) {
    const QFontMetrics metrics(combo->view()->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // The item's margins, the list's frame and a scroll bar, should the list grow one.
    const int extra = 4 * combo->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, combo) + 16 +
                      2 * combo->view()->frameWidth() + combo->view()->verticalScrollBar()->sizeHint().width();
    return widest + extra;
}

void FitComboToItems(QComboBox* combo) {
    QAbstractItemModel* model = combo->model();
    const auto refit = [combo] { Refit(combo); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, combo, refit);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, refit);
    Refit(combo);
}
