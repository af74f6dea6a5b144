#pragma once
// What the settings tests share: one desk (a working directory and a shared folder in a
// temporary directory, the process's working directory for the whole run), its files as bytes,
// typing into the real boxes as a Japanese input method does, and answering message boxes.

#include "FileWork.h"
#include "board/BoardState.h"
#include "board/Cp932.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace settingstest {

inline QByteArray sjis(const QString &text) { return kz::cp932::encode(text).bytes; }

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// A list file's bytes: the count line, then one line per entry.
inline QByteArray listBytes(const QStringList &entries)
{
    QByteArray out = " " + QByteArray::number(entries.size()) + " \r\n";
    for (const QString &e : entries) out += sjis(e) + "\r\n";
    return out;
}

// The desk of this test run. The board takes its working directory once, so the whole run
// shares one; reset() empties it before every test.
class Desk {
public:
    Desk()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("desk"));
        QDir(m_root.path()).mkpath(QStringLiteral("shared"));
        QDir::setCurrent(work());
    }
    QString work() const { return m_root.filePath(QStringLiteral("desk")); }
    QString shared() const { return m_root.filePath(QStringLiteral("shared")); }
    QString local(const QString &name) const { return QDir(work()).filePath(name); }
    QString sharedFile(const QString &name) const { return QDir(shared()).filePath(name); }
    // The data folder as a desk stores it: the shared folder with a separator at its end.
    QString dataFolder() const { return shared() + QLatin1Char('/'); }

    void reset()
    {
        for (const QString &dir : {work(), shared()}) {
            QDir d(dir);
            for (const QString &name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFileInfo info(d.filePath(name));
                if (info.isDir())
                    QDir(info.filePath()).removeRecursively();
                else
                    d.remove(name);
            }
        }
        kz::boardState() = kz::BoardState{};
        kz::boardState().dataFolder = dataFolder();
        // A desk that can start the board window: it names the shared folder, which holds an
        // empty person.dat.
        writeBytes(local(QStringLiteral("pathfile.dat")), sjis(dataFolder()) + "\r\n");
        writeBytes(sharedFile(QStringLiteral("person.dat")), " 0 \r\n");
    }

private:
    QTemporaryDir m_root;
};

// Types the text into the box: ASCII as key clicks, everything else committed as an input
// method commits Japanese text.
inline void type(QWidget *box, const QString &text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).unicode() < 0x80) {
            QTest::keyClick(box, text.at(i).toLatin1());
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text.at(j).unicode() >= 0x80) ++j;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, j - i));
        QApplication::sendEvent(box, &commit);
        i = j;
    }
}

// Empties the box and types the text.
inline void retype(QLineEdit *box, const QString &text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    type(box, text);
}

// Enter and a click, and the save they may start in the background ended.
inline void enter(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(fileWorkDone());
}
inline void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(fileWorkDone());
}

inline void clickRow(QListWidget *list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

inline QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Answers every message box that opens while it lives with OK and keeps its text.
class MessageBoxes {
public:
    MessageBoxes()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            texts << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        m_poll.start(10);
    }
    QStringList texts;

private:
    QTimer m_poll;
};

template <class W>
W *child(QWidget *window, const char *name)
{
    return window ? window->findChild<W *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace settingstest

// A Qt Test main at a fixed 96 dpi with the board's fonts.
#define SETTINGS_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);                                           \
        QApplication app(argc, argv);                                                              \
        ui::installFontSubstitutes();                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
