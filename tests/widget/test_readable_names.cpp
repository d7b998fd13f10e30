// Names a user can read: the file cell keeps the file's own name in sight with the whole path as its
// tooltip, every column caption shows whole, and lists open wide enough for their items.
#include "AppObjects.h"
#include "ComboFit.h"
#include "ElidedLabel.h"
#include "SourceFixtures.h"
#include "Unit_Option.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

using namespace fixtures;

namespace {

class ReadableNames : public SourceWindowTest {};

} // namespace

TEST_F(ReadableNames, TheFileCellGivesWayInTheMiddleAndShowsTheWholePathAsItsTooltip) {
    Form->show();
    const std::string path = "/home/user/Videos/Holidays 2026/Day three at the lake/clip-0042.avi";
    QTreeWidgetItem* row = AddRow(path);
    EXPECT_EQ(List->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(TSourceTreeList::CellToolTip(row, TSourceTreeList::colFileName).toStdString(), path);

    // What a user pointing at the cell sees.
    const QRect cell = List->visualItemRect(row).intersected(
        QRect(List->columnViewportPosition(TSourceTreeList::colFileName), 0,
              List->columnWidth(TSourceTreeList::colFileName), List->viewport()->height()));
    QHelpEvent help(QEvent::ToolTip, cell.center(), List->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(List->viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), path);
    QToolTip::hideText();
    // The text of the row, its key, is the path alone.
    EXPECT_EQ(CellOf(0, TSourceTreeList::colFileName), path);
}

TEST_F(ReadableNames, EveryColumnCaptionShowsWholeAtTheDefaultWidths) {
    Form->show();
    QApplication::processEvents();
    int total = 0;
    for (int column = 1; column < TSourceTreeList::ColumnCount; ++column) {
        const int needed = List->header()->sectionSizeHint(column);
        EXPECT_GE(List->columnWidth(column), needed) << List->headerItem()->text(column).toStdString();
        total += List->columnWidth(column);
    }
    // The columns still fill the grid, and the file name keeps the largest share.
    EXPECT_EQ(total, List->viewport()->width());
    for (int column = 2; column < TSourceTreeList::ColumnCount; ++column)
        EXPECT_GT(List->columnWidth(TSourceTreeList::colFileName), List->columnWidth(column));
}

TEST_F(ReadableNames, ListsOpenWideEnoughForTheirItemsAndACutChoiceShowsWholeAsTooltip) {
    TfrmOption options;
    CustomProc->FillOptionCombos();
    options.show();
    for (QComboBox* combo : options.findChildren<QComboBox*>()) {
        if (combo->count() == 0) continue;
        combo->showPopup();
        QWidget* popup = combo->view()->window();
        EXPECT_GE(popup->width(), ComboItemsWidth(combo)) << combo->objectName().toStdString();
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_LE(combo->view()->fontMetrics().horizontalAdvance(combo->itemText(i)),
                      combo->view()->viewport()->width())
                << combo->itemText(i).toStdString();
        combo->hidePopup();
    }
    // The closed box keeps its size; a choice it has to cut is its tooltip.
    QComboBox* channels = options.cbbAudioChannels;
    EXPECT_EQ(channels->width(), 117);
    channels->setCurrentIndex(channels->findText(QStringLiteral("2 channels, Stereo")));
    // Wider than the room between the frame and the arrow, whatever the font: the tooltip holds it.
    if (channels->fontMetrics().horizontalAdvance(channels->currentText()) > channels->width() - 20) {
        EXPECT_EQ(channels->toolTip(), QStringLiteral("2 channels, Stereo"));
    }
    channels->setCurrentIndex(channels->findText(QStringLiteral("1 channel, Mono")));
    if (channels->fontMetrics().horizontalAdvance(channels->currentText()) < channels->width() / 2) {
        EXPECT_EQ(channels->toolTip(), QString());
    }
    options.hide();
}

TEST(ElidedPath, TheFolderGivesWayAndTheFileNameStaysWhole) {
    const QFont font = QApplication::font();
    const QFontMetrics m(font);
    const QString path = QStringLiteral("/home/user/Videos/Holidays 2026/beach-holiday-clip.mp4");
    const QString name = QStringLiteral("beach-holiday-clip.mp4");
    EXPECT_EQ(ElidedPath(path, font, m.horizontalAdvance(path) + 1), path);
    for (const int room : {m.horizontalAdvance(path) - 1, m.horizontalAdvance(name) + m.horizontalAdvance("/ho\u2026/")}) {
        const QString shown = ElidedPath(path, font, room);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/") + name)) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_LE(m.horizontalAdvance(shown), room);
    }
    // Rows of one folder stay apart by their names.
    const int room = m.horizontalAdvance(name) + m.horizontalAdvance(QStringLiteral("/home/\u2026/"));
    EXPECT_NE(ElidedPath(path, font, room),
              ElidedPath(QStringLiteral("/home/user/Videos/Holidays 2026/lake-holiday-clip.mp4"), font, room));
    // A name too long by itself gives way in its own middle; a bare name as well.
    const QString tight = ElidedPath(path, font, m.horizontalAdvance(name) - 10);
    EXPECT_TRUE(tight.startsWith(QStringLiteral("beach")));
    EXPECT_TRUE(tight.endsWith(QStringLiteral(".mp4")));
    EXPECT_EQ(ElidedPath(name, font, 1000), name);
}

TEST(ElidedPath, EveryWidthGivesOneEllipsisAndFits) {
    // The pieces measured apart can be a pixel narrower than the whole; the view would then elide a second time.
    const QFont font = QApplication::font();
    const QFontMetrics m(font);
    const QFontMetricsF exact(font);
    for (const QString& path : {QStringLiteral("/tmp/tmp.XURsTsgT9c/clips/second.mp4"),
                                QStringLiteral("/home/user/Vidéos/été 2026/Wasserfall am Morgen.mkv")}) {
        const int name = m.horizontalAdvance(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        for (int room = name + m.horizontalAdvance(QStringLiteral("\u2026/")) + 2; room < m.horizontalAdvance(path); ++room) {
            const QString shown = ElidedPath(path, font, room);
            EXPECT_LE(exact.horizontalAdvance(shown), room) << shown.toStdString();
            EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
        }
    }
}
