#pragma once
// A desk for the board's widget tests: the process's working directory in a temporary folder,
// its four local files, and the shared folder "share" with person.dat. Files are written as the
// board stores them (code page 932, CR LF), so what the board writes back is compared as bytes.

#include "board/Cp932.h"
#include "mainwindow/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <utility>

using Person = std::pair<QString, QString>; // name, destination

struct BoardDesk {
    QTemporaryDir dir;

    // Makes the temporary folder the process's working directory: call before any file
    // operation of the board, which takes the working directory once.
    BoardDesk()
    {
        QDir::setCurrent(dir.path());
        QDir(dir.path()).mkdir(QStringLiteral("share"));
    }

    QString local(const QString &name) const { return dir.filePath(name); }
    QString shared(const QString &name) const { return dir.filePath(QStringLiteral("share/") + name); }

    static QByteArray lines(const QStringList &items)
    {
        QByteArray out;
        for (const QString &item : items) out += kz::cp932::encode(item).bytes + "\r\n";
        return out;
    }
    static QString integer(int v) { return (v < 0 ? QString() : QStringLiteral(" ")) + QString::number(v) + QLatin1Char(' '); }

    static QByteArray personDat(const QList<Person> &persons)
    {
        QStringList items{integer(int(persons.size()))};
        for (const Person &p : persons) items << p.first << p.second;
        return lines(items);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writePersons(const QList<Person> &persons) const { write(shared(QStringLiteral("person.dat")), personDat(persons)); }
    QByteArray personFile() const { return read(shared(QStringLiteral("person.dat"))); }

    // pathfile.dat naming the shared folder as typed on a desk, parametr.dat with cells of
    // 1000 x 300 twips, ten to a row, five presets to a palette column, and the two lists.
    void writeLocalFiles(const QStringList &places, const QStringList &sources = {}) const
    {
        write(local(QStringLiteral("pathfile.dat")), lines({QStringLiteral("share\\")}));
        write(local(QStringLiteral("parametr.dat")),
              lines({integer(10), integer(5), integer(1000), integer(300), integer(10),
                     QStringLiteral("山田")}));
        write(local(QStringLiteral("place.dat")), lines(QStringList{integer(int(places.size()))} + places));
        write(local(QStringLiteral("denmoto.dat")), lines(QStringList{integer(int(sources.size()))} + sources));
    }
};

// Element i of a control array of a window, found by objectName and index as a user sees it.
inline QLabel *element(QWidget *window, const QString &name, int index)
{
    for (QLabel *label : window->findChildren<QLabel *>(name))
        if (label->property("index").toInt() == index) return label;
    return nullptr;
}

// Places the mouse cursor on the widget's centre and presses the button there: the board
// resolves presses by the cursor's position.
inline void pressAt(QWidget *w, Qt::MouseButton button = Qt::LeftButton)
{
    QCursor::setPos(w->mapToGlobal(w->rect().center()));
    QTest::mousePress(w, button, {}, w->rect().center());
    QTest::mouseRelease(w, button, {}, w->rect().center());
}

// Types text into a widget: ASCII as key presses, everything else as the committed text of an
// input method, the way Japanese input reaches a text box.
inline void typeText(QWidget *w, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, char(ch.unicode()));
            continue;
        }
        const qsizetype n = ch.isHighSurrogate() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, n));
        QApplication::sendEvent(w, &commit);
        i += n - 1;
    }
}

// Answers the next modal message box with OK, remembering its title and text.
struct ModalCatcher {
    QString title, text;
    int seen = 0;
    QTimer timer;
    ModalCatcher()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                ++seen;
                box->accept();
            }
        });
        timer.start(20);
    }
};

// Closes every window the board may have opened and lets deleted windows go.
inline void closeBoard()
{
    Form1::unload();
    for (QWidget *w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
