#pragma once
// FileResult — what a file operation tells its caller: success, or which file failed, where, and
// why, in words the office understands.

#include <QString>

namespace kz {

struct FileResult {
    bool ok = true;
    QString path;   // the file concerned, as the host names it
    int line = 0;   // 1-based line (text files) or record (memo files) of the fault; 0 when none
    QString reason; // Japanese, one line: what went wrong

    static FileResult success(const QString &path = {}) { return {true, path, 0, {}}; }
    static FileResult failure(const QString &path, const QString &reason, int line = 0)
    {
        return {false, path, line, reason};
    }
    explicit operator bool() const { return ok; }

    // "<path> の 3 行目を読めません: <reason>" style one-line message for a box or stderr.
    QString message() const;
};

} // namespace kz
