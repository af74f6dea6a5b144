#include "board/MemoReading.h"

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/FileQueue.h"

namespace kz::reading {

namespace {

bool searching = false; // a search runs on the queue

} // namespace

bool next(std::function<void(const Next &)> done)
{
    if (searching) return false;
    searching = true;
    deskQueue().run<FindResult>(
        FileQueue::Kind::Read,
        [s = boardState(), desk = processDesk()] { return findNextUnread(s, desk, s.lastShownRecord); },
        [done = std::move(done)](const FindResult &found) {
            searching = false;
            BoardState &s = boardState();
            Next n;
            switch (found.outcome) {
            case FindResult::Outcome::Found:
                n.outcome = Next::Outcome::Show;
                n.number = found.lastRead;
                n.record = found.record;
                break;
            case FindResult::Outcome::EndOfFile:
                s.currentRecord = found.lastRead;
                s.lastShownRecord = 0;
                n.outcome = Next::Outcome::NoneLeft;
                break;
            case FindResult::Outcome::Failed:
                s.currentRecord = found.lastRead;
                n.outcome = Next::Outcome::Failed;
                break;
            }
            if (done) done(n);
        });
    return true;
}

void shown(qint32 number) { boardState().currentRecord = number; }

void setAside()
{
    BoardState &s = boardState();
    s.lastShownRecord = s.currentRecord;
}

void restoreAll(std::function<void(const FileResult &)> done)
{
    // A restore that fails part-way leaves the reading where it was.
    queueSave([](const BoardState &s, const DeskPaths &desk) { return restoreAllMemos(s, desk); },
              [done = std::move(done)](const FileResult &restored) {
                  if (restored) boardState().lastShownRecord = 0;
                  if (done) done(restored);
              });
}

void deleteAll(std::function<void(const FileResult &)> done)
{
    boardState().lastShownRecord = 0;
    queueSave(
        [](const BoardState &s, const DeskPaths &desk) {
            const FileResult result = deleteAllMemos(s, desk);
            if (result.fault == FileFault::Missing) return FileResult::success(result.path);
            return result;
        },
        std::move(done));
}

} // namespace kz::reading
