// The message-source palette beside the memo window: its size and labels, the list button, and a
// source dragged onto the caller box.

#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "memos/Form7.h"
#include "memos/Form9.h"
#include "memos/MemoTextBox.h"
#include "ui/Twips.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include <QtTest>

using namespace kztest;

namespace {

// Visible labels named Label1 on the palette, ordered by their "index" property so that they line
// up with the source list; hidden labels are left out, and without a palette the list is empty.
QList<QLabel *> sourceLabels()
{
    QList<QLabel *> labels;
    if (Form9 *p = Form9::loaded())
        for (QLabel *l : p->findChildren<QLabel *>(QStringLiteral("Label1")))
            if (l->isVisible()) labels << l;
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) {
        return a->property("index").toInt() < b->property("index").toInt();
    });
    return labels;
}

// Starts the memo window from the first person, so the caller box later receives index 2 only
// through the drop. qFatal ends the whole run because a helper that returns a value cannot use
// QVERIFY.
Form7 *openMemo()
{
    kz::boardState().selectedIndex = 0;
    Form7 *f = Form7::open();
    if (!QTest::qWaitForWindowExposed(f)) qFatal("memo window not shown");
    return f;
}

// The palette builds its labels from this count and these names in the board state.
void setSources(const QStringList &sources)
{
    kz::BoardState &s = kz::boardState();
    s.sourceCount = qint16(sources.size());
    for (int i = 0; i < sources.size(); ++i) s.sourceNames[i] = sources[i];
}

// Presses a mouse button on a widget and releases it over another, with the cursor moved there
// as the user's hand would.
void dragOnto(QWidget *from, QWidget *to)
{
    // The real cursor is moved along with the events, so the drag sees both the press point and
    // the release point.
    const QPoint start = from->rect().center();
    QCursor::setPos(from->mapToGlobal(start));
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    const QPoint end = to->mapToGlobal(to->rect().center());
    QCursor::setPos(end);
    // The release goes to the target widget at the end point mapped back into it, not to the
    // widget that got the press.
    QTest::mouseRelease(to, Qt::LeftButton, {}, to->mapFromGlobal(end));
}

} // namespace

class TestSourcePalette : public QObject {
    Q_OBJECT
    MemoDesk desk;

private slots:
    void init() { desk.resetFolder(); }
    // Unloading the memo window has to take the palette with it. That is why the check for Form9
    // comes only after Form7 is gone.
    void cleanup()
    {
        Form7::unload();
        QTRY_VERIFY(!Form7::loaded());
        QVERIFY(!Form9::loaded());
    }

    // Each window size is a margin of 100 twips around 300 per source and the 1800-wide labels:
    // four sources give 100 + 4 × 300 = 1300 high and 100 + 1800 + 100 = 2000 wide, and none
    // leaves only the 100 margin.
    void sizeAndLabels_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QRect>("window"); // twips: width and height; left/top against the memo
        QTest::newRow("four sources") << QStringList{"A社", "B社", "C社 営業部 田中", "D"}
                                      << QRect(0, 0, 2000, 1300);
        QTest::newRow("no sources") << QStringList{} << QRect(0, 0, 2000, 100);
    }
    void sizeAndLabels()
    {
        QFETCH(QStringList, sources);
        QFETCH(QRect, window);
        setSources(sources);
        Form7 *memo = openMemo();
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        QTRY_VERIFY(Form9::loaded() && Form9::loaded()->isVisible());
        Form9 *p = Form9::loaded();
        // The palette has no frame, takes the size from the twips of the row, and sits just right
        // of the memo's frame at the same top.
        QVERIFY(p->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(p->size(), pixels(0, 0, window.width(), window.height()).size());
        QCOMPARE(p->pos(), QPoint(memo->frameGeometry().right() + 1, memo->frameGeometry().top()));
        const QList<QLabel *> labels = sourceLabels();
        QCOMPARE(labels.size(), sources.size());
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->text(), sources[i]);
            // Rows step down 300 twips from a top of 50. The third source (i = 2), for example,
            // stands at 650.
            QCOMPARE(labels[i]->geometry(), pixels(100, 50 + 300 * i, 1800, 300));
        }
    }

    void listButtonOpensAndCloses()
    {
        setSources({"A社"});
        Form7 *memo = openMemo();
        auto *text1 = control<MemoTextBox>(memo, "Text1");
        text1->setText(QStringLiteral("typed"));
        kz::BoardState &s = kz::boardState();
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        QTRY_VERIFY(Form9::loaded());
        // Command3 toggles the palette, and sourcePaletteOpen follows each opening and closing.
        // Toggling leaves the typed caller untouched.
        QCOMPARE(s.sourcePaletteOpen, qint16(1));
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        QTRY_VERIFY(!Form9::loaded());
        QCOMPARE(s.sourcePaletteOpen, qint16(0));
        QCOMPARE(text1->text(), QStringLiteral("typed"));

        // Closing the memo window closes the palette with it.
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        QTRY_VERIFY(Form9::loaded());
        QTest::mouseClick(control(memo, "Command1"), Qt::LeftButton);
        QTRY_VERIFY(!Form9::loaded());
    }

    void sourceDraggedOntoCaller()
    {
        setSources({"A社", "B社 総務部", "C社 営業部 田中"});
        Form7 *memo = openMemo();
        auto *text1 = control<MemoTextBox>(memo, "Text1");
        text1->setText(QStringLiteral("typed before"));
        QTest::mouseClick(control(memo, "Command3"), Qt::LeftButton);
        QTRY_COMPARE(sourceLabels().size(), 3);

        // Released elsewhere on the memo: nothing happens, the palette stays.
        dragOnto(sourceLabels()[1], control(memo, "Label6"));
        QCOMPARE(text1->text(), QStringLiteral("typed before"));
        QVERIFY(Form9::loaded());

        // The drop has to land on the viewport, since that child of the caller box takes its mouse
        // events.
        dragOnto(sourceLabels()[2], text1->viewport());
        QCOMPARE(text1->text(), QStringLiteral("C社 営業部 田中"));
        // The drop replaces the typed text outright, and selectedIndex becomes the dropped label's
        // place in the list. The palette then closes, but the memo window stays open.
        QCOMPARE(kz::boardState().selectedIndex, qint16(2));
        QTRY_VERIFY(!Form9::loaded());
        QCOMPARE(kz::boardState().sourcePaletteOpen, qint16(0));
        QVERIFY(Form7::loaded());
    }
};

KZTEST_MAIN(TestSourcePalette)
#include "tst_source_palette.moc"
