// The desktop notice of new memos, against a small fake notification service: a second
// connection of this process owns org.freedesktop.Notifications on a private session bus (the
// test runs under dbus-run-session). A memo appended for the user makes the board send one
// notice, saying who called and for whom; clicking it shows the memo; with no service running the
// board sends nothing and goes on.
#include "board/BoardState.h"
#include "board/MemoFile.h"
#include "mainwindow/Form1.h"
#include "memos/Form7.h"
#include "ui/BoardLink.h"
#include "ui/DesktopNotice.h"

#include "support/Boxes.h"
#include "support/Desk.h"
#include "support/FileWork.h"
#include "support/TestMain.h"
#include "support/Board.h"
#include "support/Widgets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTextEdit>
#include <QtTest>

using namespace kztest;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The notification service of a desktop, as far as the board uses it: Notify records the call
// and answers an id.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app, icon, summary, body;
        uint replaces = 0;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-notifications"));

    bool start()
    {
        return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
            && bus.registerService(kInterface);
    }
    void stop()
    {
        bus.unregisterService(kInterface);
        bus.unregisterObject(kPath);
    }
    // The user clicks the notice with this id.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        bus.send(signal);
    }

public slots:
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.append({app, icon, summary, body, replaces, actions, hints});
        return uint(calls.size()) + 40;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

kz::MemoRecord memo(const QString &caller)
{
    kz::MemoRecord m;
    m.status = 1;
    m.recipient = QStringLiteral("山田");
    m.dateText = QStringLiteral("2026/12/13");
    m.timeText = QStringLiteral("9:30:00");
    m.taker = QStringLiteral("佐藤");
    m.kind = 1;
    m.caller = caller;
    m.message = QStringLiteral("折り返しお願いします");
    return m;
}

} // namespace

class TestMemoNotice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QApplication::setQuitOnLastWindowClosed(false);
        desk.writeLocalFiles({});
        desk.writePersons({{QStringLiteral("山田"), QStringLiteral("在席")},
                           {QStringLiteral("佐藤"), QString()}});
        QVERIFY(service.start());
        openBoard();
        tick(); // the first refresh learns how many memos wait
    }
    void cleanupTestCase() { closeBoard(); }

    void newMemoSendsOneNoticeAndItsClickShowsTheMemo()
    {
        QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QStringLiteral("ＡＢＣ商事　<小林>"))));
        tick();
        QTRY_COMPARE(service.calls.size(), 1);
        const FakeNotifications::Call &call = service.calls[0];
        QCOMPARE(call.summary, QStringLiteral("伝言が届きました"));
        // Who called and for whom; a caller's text is no markup.
        QCOMPARE(call.body, QStringLiteral("ＡＢＣ商事　&lt;小林&gt;様から 山田さんへ"));
        QCOMPARE(call.app, QStringLiteral("風見盤"));
        QCOMPARE(call.icon, ui::kDesktopId);
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), ui::kDesktopId);
        QVERIFY(call.actions.contains(QStringLiteral("default")));

        tick(); // nothing new: no second notice
        QVERIFY(kz::boardState().hasUnread);
        QVERIFY(!Form7::loaded());

        service.click(41 + 100); // another program's notice
        service.click(41);
        QTRY_VERIFY(Form7::loaded());
        QTRY_VERIFY(Form7::loaded()->findChild<QTextEdit *>(QStringLiteral("Text1"))
                        ->toPlainText().startsWith(QStringLiteral("ＡＢＣ商事　<小林>")));
        QCOMPARE(service.calls.size(), 1);
        Form7::unload();
    }

    void severalMemosAreOneNoticeThatReplacesTheLast()
    {
        QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QString())));
        QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QStringLiteral("鈴木"))));
        tick();
        QTRY_COMPARE(service.calls.size(), 2);
        QCOMPARE(service.calls[1].body, QStringLiteral("山田さんへ（ほか 1 件）"));
        QCOMPARE(service.calls[1].replaces, 41u);

        // Its click shows the memo it told of (record 2), not the older one still unread.
        service.click(42);
        QTRY_VERIFY(Form7::loaded());
        QCOMPARE(kz::boardState().currentRecord, 2);
        Form7::unload();
    }

    // Restoring the user's own past memos raises the unread ones, but nothing arrived.
    void ownRestoreIsNoArrival()
    {
        for (qint32 n = 1; n <= 3; ++n) QVERIFY(kz::deleteMemo(n));
        tick();
        QVERIFY(kz::restoreAllMemos());
        tick();
        QVERIFY(kz::boardState().hasUnread);
        QCoreApplication::processEvents();
        QCOMPARE(service.calls.size(), 2);
    }

    void noServiceNoNotice()
    {
        service.stop();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kInterface));
        QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QStringLiteral("田中"))));
        tick();
        QVERIFY(kz::boardState().hasUnread);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kInterface) == false);
        QCoreApplication::processEvents();
        QCOMPARE(service.calls.size(), 2);
        QVERIFY(Form1::loaded()->isVisible());
    }

    // A board started with memos waiting (left overnight) gives one notice that says how many; its
    // click shows the first of them. A restart of the board (the names editor's write) tells
    // nothing again.
    void memosWaitingAtStartGiveOneNotice()
    {
        service.start();
        closeBoard();
        QVERIFY(kz::deleteAllMemos());
        for (const char *caller : {"A", "B", "C"}) QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QLatin1String(caller))));
        QVERIFY(kz::deleteMemo(1));
        const qsizetype before = service.calls.size();
        openBoard();
        tick();
        QTRY_COMPARE(service.calls.size(), before + 1);
        QCOMPARE(service.calls.last().summary, QStringLiteral("未読の伝言があります"));
        QCOMPARE(service.calls.last().body, QStringLiteral("未読の伝言が 2 件あります"));
        service.click(uint(before + 1) + 40);
        QTRY_VERIFY(Form7::loaded());
        QCOMPARE(kz::boardState().currentRecord, 2);
        Form7::unload();

        tick();
        ui::boardLink().restart();
        tick();
        QCoreApplication::processEvents();
        QCOMPARE(service.calls.size(), before + 1);
    }

    // A notice shown before the names editor restarted the board still opens the memo it told of.
    void noticeOpensItsMemoAfterARestart()
    {
        const qsizetype before = service.calls.size();
        QVERIFY(kz::appendMemo(QStringLiteral("山田"), memo(QStringLiteral("D"))));
        tick();
        QTRY_COMPARE(service.calls.size(), before + 1);
        QCOMPARE(service.calls.last().summary, QStringLiteral("伝言が届きました"));
        ui::boardLink().restart();
        tick();
        QVERIFY(!Form7::loaded());
        service.click(uint(before + 1) + 40);
        QTRY_VERIFY(Form7::loaded());
        QTRY_COMPARE(Form7::loaded()->findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText().trimmed(),
                     QStringLiteral("D"));
        QCOMPARE(kz::boardState().currentRecord, 4);
        Form7::unload();
    }

private:
    Desk desk;
    FakeNotifications service;
};

KZTEST_MAIN(TestMemoNotice)
#include "tst_memo_notice.moc"
