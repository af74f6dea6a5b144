// Any bytes make a memo file the owner's desk can read: every whole record decodes, and a record
// that encodes again gives back 300 bytes with the integers read. The unread scan finds exactly
// the records whose status is 1, in order and each once; deleting them leaves none unread, and
// restoring sets every whole record unread without touching a partial record at the end.
#include "FuzzDesk.h"

#include "board/MemoFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>

namespace {

void checkRecord(const char *at)
{
    const auto record = kz::MemoRecord::fromBytes(at);
    const auto bytes = record.toBytes();
    if (!bytes.ok()) return;
    if (bytes.bytes.size() != kz::MemoRecord::kSize) std::abort();
    const auto again = kz::MemoRecord::fromBytes(bytes.bytes.constData());
    if (again.status != record.status || again.kind != record.kind || again.contact != record.contact
        || again.request != record.request)
        std::abort();
}

qint16 statusAt(const QByteArray &bytes, qint32 n)
{
    return qFromLittleEndian<qint16>(bytes.constData() + qsizetype(n - 1) * kz::MemoRecord::kSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 records = qint32(size / kz::MemoRecord::kSize);
    for (qint32 n = 1; n <= records; ++n) checkRecord(original.constData() + (n - 1) * kz::MemoRecord::kSize);

    kz::BoardState s;
    s.userName = QStringLiteral("u");
    const kz::DeskPaths desk{fuzzDeskDir().path()};
    const QString path = QDir(desk.workDir).filePath(QStringLiteral("u.mem"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(original);
    }

    qint32 unread = 0;
    for (qint32 n = 1; n <= records; ++n) unread += statusAt(original, n) == 1;
    kz::countUnread(s, desk);
    if (bool(s.hasUnread) != (unread > 0)) std::abort();

    // Read them in turn as the memo button does, deleting each.
    qint32 after = 0, found = 0;
    for (;;) {
        const kz::FindResult next = kz::findNextUnread(s, desk, after);
        if (next.outcome == kz::FindResult::Outcome::Failed) std::abort();
        if (next.outcome == kz::FindResult::Outcome::EndOfFile) {
            if (next.lastRead != records) std::abort();
            break;
        }
        if (next.lastRead <= after || next.lastRead > records || statusAt(original, next.lastRead) != 1)
            std::abort();
        if (!kz::deleteMemo(s, desk, next.lastRead)) std::abort();
        after = next.lastRead;
        ++found;
    }
    if (found != unread) std::abort();
    kz::countUnread(s, desk);
    if (s.hasUnread) std::abort();

    if (!kz::restoreAllMemos(s, desk)) std::abort();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray restored = file.readAll();
    if (restored.size() != original.size()) std::abort();
    for (qint32 n = 1; n <= records; ++n) {
        const qsizetype at = qsizetype(n - 1) * kz::MemoRecord::kSize;
        if (statusAt(restored, n) != 1 || restored.mid(at + 2, kz::MemoRecord::kSize - 2) != original.mid(at + 2, kz::MemoRecord::kSize - 2))
            std::abort();
    }
    if (restored.mid(records * kz::MemoRecord::kSize) != original.mid(records * kz::MemoRecord::kSize)) std::abort();
    return 0;
}
