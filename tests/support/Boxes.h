#pragma once
// Answering the modal message boxes the windows raise, as a user would, and remembering what each
// one showed.

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace kztest {

// What a message box showed.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool okIsDefault = false;
    QPointer<QTimer> waiting; // answerNextBox: the poll for the box, until it is answered
};

// Answers every modal message box that opens while it lives with the given button (OK by
// default), and keeps what each showed, in order.
class MessageBoxes {
public:
    explicit MessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok);
    QList<BoxSeen> seen;
    QStringList titles, texts;
    int count() const { return int(seen.size()); }
    // The text and title of the last box answered; empty before the first.
    QString lastText() const { return texts.isEmpty() ? QString() : texts.last(); }
    QString lastTitle() const { return titles.isEmpty() ? QString() : titles.last(); }

private:
    QTimer m_poll;
};

// Answers the next modal message box with the given button and keeps what it showed.
std::shared_ptr<BoxSeen> answerNextBox(QMessageBox::StandardButton answer);

} // namespace kztest
