#pragma once
// The board's file work runs in the background: a test that checks what a save or a refresh did
// waits for it to end first.

#include "board/FileQueue.h"

namespace kztest {

// Waits until the file jobs given so far have ended (their results shown), and the few that
// their results gave in turn (a refresh asked for while another was reading); false when they did
// not end within `ms`. Jobs that other desks' changes keep starting are not waited for.
inline bool fileWorkDone(int ms = 10000)
{
    kz::FileQueue &queue = kz::deskQueue();
    for (int round = 0; round < 3 && queue.pending() > 0; ++round)
        if (!queue.waitUntilEnded(queue.given(), ms)) return false;
    return true;
}

// Waits until the file queue's thread has handled everything given to it so far, the file watch's
// looks at the files among them, and their results have landed (an empty job is given and waited
// for).
inline bool fileThreadCaughtUp(int ms = 10000)
{
    kz::FileQueue &queue = kz::deskQueue();
    queue.run<int>(kz::FileQueue::Kind::Read, [] { return 0; }, {});
    return queue.waitUntilEnded(queue.given(), ms);
}

} // namespace kztest
