#include "board/FileStamp.h"

#include <chrono>

namespace kz {

FileStamp FileStamp::of(const HostPath &path)
{
    const HostFileInfo info = hostFileInfo(path);
    return {info.exists, info.volume, info.index, info.size, info.modifiedNs};
}

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace kz
