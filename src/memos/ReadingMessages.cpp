#include "memos/ReadingMessages.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/FileQueue.h"
#include "board/MemoFile.h"
#include "mainwindow/BoardWindow.h"
#include "memos/Form7.h"
#include "ui/MessageBox.h"

#include <QApplication>

// The search reads the memo file on the desk's file queue, after the saves given before it (a
// delete of the memo shown last), so a share that stalls never holds the window; a press while a
// search runs starts no second one.
void showNextUnread()
{
    static bool searching = false;
    if (searching) return;
    searching = true;
    kz::deskQueue().run<kz::FindResult>(
        kz::FileQueue::Kind::Read,
        [s = kz::boardState(), desk = kz::processDesk()] { return kz::findNextUnread(s, desk, s.lastShownRecord); },
        [](const kz::FindResult &found) {
            searching = false;
            kz::BoardState &s = kz::boardState();
            s.currentRecord = found.lastRead;
            // A failed search shows nothing and keeps the reading where it was.
            if (found.outcome == kz::FindResult::Outcome::Failed) return;
            if (found.outcome == kz::FindResult::Outcome::Found) {
                Form7::open()->showMemo(found.record);
                return;
            }
            // Past the last unread memo: the bell character on the board, and the next press
            // starts again from the first record.
            printOnBoard(QString(QChar(7)));
            QApplication::beep();
            s.lastShownRecord = 0;
        });
}

void confirmRestoreAllMemos()
{
    if (ui::messageBox(QStringLiteral("伝言メモを復活します"), ui::Buttons::OkCancel,
                       ui::applicationTitle()) != ui::kOk) {
        return;
    }
    // A restore that fails part-way leaves the reading where it was.
    kz::queueSave([](const kz::BoardState &s, const kz::DeskPaths &desk) { return kz::restoreAllMemos(s, desk); },
                  [](const kz::FileResult &restored) {
                      if (restored) kz::boardState().lastShownRecord = 0;
                  });
}

void confirmDeleteAllMemos()
{
    if (ui::messageBox(QStringLiteral("伝言メモを削除します"), ui::Buttons::OkCancel,
                       ui::applicationTitle()) != ui::kOk) {
        return;
    }
    kz::boardState().lastShownRecord = 0;
    kz::queueSave(
        [](const kz::BoardState &s, const kz::DeskPaths &desk) {
            const kz::FileResult result = kz::deleteAllMemos(s, desk);
            // A file that is already gone holds no memos: that is what was asked for.
            if (result.fault == kz::FileFault::Missing) return kz::FileResult::success(result.path);
            return result;
        },
        [](const kz::FileResult &result) {
            if (!result) ui::showFailure(QStringLiteral("伝言メモを削除できませんでした。"), result.message());
        });
}
