/*
 * Runs saves from windows on the desk's file queue. While a save is pending, the window carries a
 * dynamic property, so savingFrom refuses a second save from it. The queued callback clears that
 * mark and calls `then` only if the window still exists. finishSaves first waits silently for 300
 * ms, then waits under a box with no buttons, and abandons the saves on timeout.
 */
#include "ui/Saving.h"

#include "ui/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char *const kSavingProperty = "kazamibanSaving";

} // namespace

bool savingFrom(const QWidget *window) { return window && window->property(kSavingProperty).toBool(); }

bool saveFromWindow(QWidget *window, kz::SaveWork work, std::function<void(const kz::FileResult &)> then,
                    std::function<void(const kz::FileResult &)> whenGone)
{
    if (savingFrom(window)) return false;
    window->setProperty(kSavingProperty, true);
    // The QPointer becomes null once the window is deleted, which is how the callback tells
    // whether it may touch the window at all.
    QPointer<QWidget> alive(window);
    kz::queueSave(std::move(work), [alive, then = std::move(then), whenGone = std::move(whenGone)](const kz::FileResult &r) {
        if (!alive) {
            if (whenGone)
                whenGone(r);
            else if (!r)
                messageBox(r.message(), Buttons::Ok, QString(), Icon::Warning);
            return;
        }
        // The mark is cleared before `then` runs, so `then` can start another save from the same
        // window.
        alive->setProperty(kSavingProperty, false);
        then(r);
    });
    return true;
}

bool finishSaves(int ms)
{
    kz::FileQueue &queue = kz::deskQueue();
    if (queue.savesPending() == 0) return true;
    // The user was told already that these saves did not end (the board closed, then the program
    // ends): not a second wait, nor a second box.
    if (queue.savesAbandoned()) return false;
    // A save that ends within a moment shows nothing.
    if (queue.waitUntilSaved(300)) return true;
    QMessageBox wait(QMessageBox::NoIcon, applicationTitle(),
                     QStringLiteral("保存の終わりを待っています。しばらくお待ち下さい。"),
                     QMessageBox::NoButton);
    wait.setObjectName(QStringLiteral("FinishSaves"));
    wait.setStandardButtons(QMessageBox::NoButton);
    wait.show();
    const bool ended = queue.waitUntilSaved(ms);
    wait.hide();
    if (!ended) {
        queue.abandonSaves();
        messageBox(QStringLiteral("共有フォルダが応答しないため、保存を終えられませんでした。\r\n"
                                  "最後に入力した内容は、他の机に伝わっていないことがあります。"),
                   Buttons::Ok, QString(), Icon::Warning);
    }
    return ended;
}

} // namespace ui
