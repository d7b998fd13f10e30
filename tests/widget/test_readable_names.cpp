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

#include <cmath>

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

TEST_F(ReadableNames, RowsAreTallEnoughForDescendersAndForAMarkFromTheStart) {
    Form->show();
    QTreeWidgetItem* row = AddRow("/v/clip_mp4.mp4");
    QApplication::processEvents();
    const int height = List->visualItemRect(row).height();
    // The underscore and the tail of a "q" sit below the line, above the grid line under the row.
    EXPECT_GE(height, List->fontMetrics().height() + 3);
    // The first mark does not make the rows jump.
    TSourceTreeList::SetMark(row, TFileOutcome::Done, "Done");
    AddRow("/v/long_clip_q.mp4");
    List->doItemsLayout();
    QApplication::processEvents();
    EXPECT_EQ(List->visualItemRect(row).height(), height);
    EXPECT_EQ(List->visualItemRect(List->Row(1)).height(), height);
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

// At every width a shortened path is "…/" and whole folder names from the file's end: as many as fit.
TEST(ElidedPath, WholeFolderNamesFromTheEndBehindTheMark) {
    const QFont font = QApplication::font();
    const QFontMetricsF exact(font);
    const QString mark = QStringLiteral("\u2026/");
    for (const QString& path : {QStringLiteral("/tmp/media/clip_mp4.mp4"),
                                QStringLiteral("/home/user/Videos/Holidays 2026/beach-holiday-clip.mp4"),
                                QStringLiteral("/home/user/Vidéos/été 2026/Wasserfall am Morgen.mkv")}) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // The endings a user may be shown, shortest first: the name, then one more folder at a time.
        QStringList endings;
        for (qsizetype at = path.lastIndexOf(QLatin1Char('/')); at > 0;
             at = path.lastIndexOf(QLatin1Char('/'), at - 1))
            endings << path.mid(at + 1);
        for (int room = int(std::ceil(exact.horizontalAdvance(mark + name)));
             room <= exact.horizontalAdvance(path) + 1; ++room) {
            const QString shown = ElidedPath(path, font, room);
            SCOPED_TRACE(room);
            EXPECT_LE(exact.horizontalAdvance(shown), room) << shown.toStdString();
            if (exact.horizontalAdvance(path) <= room) {
                EXPECT_EQ(shown, path);
                continue;
            }
            ASSERT_TRUE(shown.startsWith(mark)) << shown.toStdString();
            const QString ending = shown.mid(mark.size());
            const qsizetype kept = endings.indexOf(ending);
            ASSERT_GE(kept, 0) << "a folder cut inside its name: " << shown.toStdString();
            // The longest ending that fits.
            if (kept + 1 < endings.size()) {
                EXPECT_GT(exact.horizontalAdvance(mark + endings[kept + 1]), room) << shown.toStdString();
            }
        }
    }
    const QFontMetrics m(font);
    const QString path = QStringLiteral("/tmp/media/clip_mp4.mp4");
    EXPECT_EQ(ElidedPath(path, font, m.horizontalAdvance(QStringLiteral("\u2026/media/clip_mp4.mp4")) + 1),
              QStringLiteral("\u2026/media/clip_mp4.mp4"));
    // A name that fits only without any folder still says that folders were left out.
    EXPECT_EQ(ElidedPath(path, font, m.horizontalAdvance(QStringLiteral("\u2026/clip_mp4.mp4")) + 1),
              QStringLiteral("\u2026/clip_mp4.mp4"));
    // A name too long by itself gives way in its own middle, still behind the mark; a bare name as well.
    const QString tight = ElidedPath(path, font, m.horizontalAdvance(QStringLiteral("clip_mp4.mp4")) - 4);
    EXPECT_TRUE(tight.startsWith(QStringLiteral("\u2026/c"))) << tight.toStdString();
    EXPECT_TRUE(tight.endsWith(QStringLiteral(".mp4"))) << tight.toStdString();
    EXPECT_EQ(ElidedPath(QStringLiteral("clip_mp4.mp4"), font, 1000), QStringLiteral("clip_mp4.mp4"));
    EXPECT_FALSE(ElidedPath(QStringLiteral("clip_mp4.mp4"), font, 30).contains(QLatin1Char('/')));
}

TEST(ElidedPath, EveryWidthGivesOneEllipsisAndFits) {
    // The pieces measured apart can be a pixel narrower than the whole; the view would then elide a second
    // time.
    const QFont font = QApplication::font();
    const QFontMetrics m(font);
    const QFontMetricsF exact(font);
    for (const QString& path : {QStringLiteral("/tmp/tmp.XURsTsgT9c/clips/second.mp4"),
                                QStringLiteral("/home/user/Vidéos/été 2026/Wasserfall am Morgen.mkv")}) {
        const int name = m.horizontalAdvance(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        for (int room = name + m.horizontalAdvance(QStringLiteral("\u2026/")) + 2;
             room < m.horizontalAdvance(path); ++room) {
            const QString shown = ElidedPath(path, font, room);
            EXPECT_LE(exact.horizontalAdvance(shown), room) << shown.toStdString();
            EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
        }
    }
}
