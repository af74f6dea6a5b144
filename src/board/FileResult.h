#pragma once
// FileResult — what a file operation tells its caller: success, or which file failed, where, and
// why, in words the office understands, with the kind of failure so that a caller can act on it
// without asking the disk again.

#include <QString>

namespace kz {

// What kind of failure a file operation met, as the system reported it.
enum class FileFault {
    None,       // no failure
    Missing,    // the file, or its folder, is not there
    Busy,       // another desk holds it (a lock, a sharing refusal) and did not let go in time
    Denied,     // no permission
    ReadOnly,   // the folder's volume is mounted read-only
    Full,       // no space left
    NotAFolder, // a part of the path that should be a folder is a file
    IsAFolder,  // the path names a folder where a file should be
    Link,       // a symbolic link where a shared file should be: never written through
    Network,    // the file server did not answer as it should (an I/O error, a lost connection)
    Content,    // the file was read but its content is not what it should be
    Other,      // anything else the system said
};

struct FileResult {
    bool ok = true;
    QString path;   // the file concerned, as the host names it
    int line = 0;   // 1-based line (text files) or record (memo files) of the fault; 0 when none
    QString reason; // Japanese, one line: what went wrong
    FileFault fault = FileFault::None;

    static FileResult success(const QString &path = {}) { return {true, path, 0, {}, FileFault::None}; }
    static FileResult failure(const QString &path, const QString &reason, int line = 0,
                              FileFault fault = FileFault::Other)
    {
        return {false, path, line, reason, fault};
    }
    static FileResult failure(const QString &path, FileFault fault, const QString &reason)
    {
        return {false, path, 0, reason, fault};
    }
    explicit operator bool() const { return ok; }

    // "<path> の 3 行目を読めません: <reason>" style one-line message for a box or stderr.
    QString message() const;
};

// The system's own error code of the call that just failed (errno; GetLastError on Windows).
int lastSystemError();
// The kind of failure a system error code stands for.
FileFault faultOfSystemError(int code);
// Whether a failure of this kind may pass by itself within moments (a file being replaced, a
// sharing refusal, a server hiccup), so that trying again is worth it.
bool mayPass(FileFault fault);
// What an operation on `path` met, in Japanese, from the system's error code: the kind of fault
// in words (naming the folder where the folder is at fault), and for any other error its number.
// `doing` says what was being done ("書き込めません").
FileResult systemFault(const QString &path, int code, const QString &doing);

} // namespace kz
