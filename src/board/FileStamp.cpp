#include "board/FileStamp.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kz {

FileStamp FileStamp::of(const QString &path)
{
    return ofNative(QFile::encodeName(path));
}

FileStamp FileStamp::ofNative(const QByteArray &nativePath)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
#if defined(Q_OS_MACOS)
    stamp.modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1'000'000'000 + st.st_mtimespec.tv_nsec;
#else
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
#endif
#else
    // Without an inode, the file's birth time stands for its identity: a replaced file is new.
    const QFileInfo info(QFile::decodeName(nativePath));
    if (!info.exists()) return stamp;
    stamp.exists = true;
    stamp.inode = quint64(info.birthTime().toMSecsSinceEpoch());
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
#endif
    return stamp;
}

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace kz
