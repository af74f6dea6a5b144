#pragma once
// What the memo tests share: one desk per test process (the board layer takes the process's
// working directory once), a fresh shared folder per test, memo records on disk, and answering
// the modal boxes the memo windows raise.

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/MemoFile.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace memotest {

// The desk's working directory, made the process's current directory before anything reads it.
class Desk {
public:
    Desk()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("desk"));
        QDir::setCurrent(m_root.filePath(QStringLiteral("desk")));
        kz::processDesk();
    }
    // A new, empty shared folder, and a state record that uses it: persons 山田, 佐藤, 鈴木,
    // the user 佐藤.
    void resetFolder()
    {
        m_folder = m_root.filePath(QStringLiteral("shared%1/").arg(++m_folders));
        QDir().mkpath(m_folder);
        kz::BoardState &s = kz::boardState();
        s = kz::BoardState{};
        s.dataFolder = m_folder;
        s.personCount = 3;
        s.personNames[0] = QStringLiteral("山田");
        s.personNames[1] = QStringLiteral("佐藤");
        s.personNames[2] = QStringLiteral("鈴木");
        s.userName = QStringLiteral("佐藤");
        s.cellWidth = 600;
        s.cellHeight = 300;
        s.boardColumns = 10;
    }
    QString folder() const { return m_folder; }
    QString memoFile(const QString &name) const { return m_folder + name + QStringLiteral(".mem"); }
    QString deskDir() const { return QDir::currentPath(); }

private:
    QTemporaryDir m_root;
    QString m_folder;
    int m_folders = 0;
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline qint16 int16At(const QByteArray &bytes, qsizetype at)
{
    return qint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// Status of record n (from 1) as stored.
inline qint16 statusOf(const QString &path, int n)
{
    return int16At(readAll(path), qsizetype(n - 1) * 300);
}

// Appends records to the user's memo file with the given statuses; record n has caller "rec<n>".
inline void writeRecords(const QString &path, std::initializer_list<qint16> statuses,
                         qint16 kind = 0, qint16 contact = 0, qint16 request = 0)
{
    QFile f(path);
    f.open(QIODevice::Append);
    int n = int(f.size() / 300);
    for (qint16 status : statuses) {
        kz::MemoRecord r;
        r.status = status;
        r.recipient = QStringLiteral("佐藤");
        r.dateText = QStringLiteral("2026/12/0%1").arg(++n % 10);
        r.timeText = QStringLiteral("9:00:0%1").arg(n % 10);
        r.taker = QStringLiteral("山田");
        r.kind = kind;
        r.contact = contact;
        r.request = request;
        r.caller = QStringLiteral("rec%1").arg(n);
        r.message = QStringLiteral("message %1").arg(n);
        f.write(r.toBytes().bytes);
    }
}

// What a modal box showed, once answered.
struct BoxSeen {
    bool shown = false;
    QString text;
    QString title;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool okIsDefault = false;
    QPointer<QTimer> waiting; // the poll for the box, until it is answered
};

// Answers the next modal message box with OK or Cancel and records what it showed.
inline std::shared_ptr<BoxSeen> answerNextBox(QMessageBox::StandardButton answer)
{
    auto seen = std::make_shared<BoxSeen>();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        for (QAbstractButton *b : box->buttons()) seen->buttons << b->text();
        seen->okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        box->button(answer)->click();
    });
    timer->start();
    seen->waiting = timer;
    return seen;
}

// The control of a window by its objectName.
template <class T = QWidget>
T *control(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

// A control's place in pixels, from twips.
inline QRect pixels(double left, double top, double width, double height)
{
    return QRect(ui::pixelsX(left), ui::pixelsY(top), ui::pixelsX(width), ui::pixelsY(height));
}

} // namespace memotest

// A test main at 96 dpi, as the board's twips assume.
#define MEMOTEST_MAIN(TestClass)                                                              \
    int main(int argc, char **argv)                                                           \
    {                                                                                         \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);                                      \
        QApplication app(argc, argv);                                                         \
        TestClass test;                                                                       \
        return QTest::qExec(&test, argc, argv);                                               \
    }
