// Each of the five text files' loaders reads any bytes without a crash and keeps its lists within
// their 101 entries; what it read, saved and loaded again keeps its counts and numbers. The first
// byte chooses the file.
#include "FuzzDesk.h"

#include "board/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
}

bool withinLists(const kz::BoardState &s)
{
    auto within = [](qint16 count) { return count >= 0 && count <= kz::kListCapacity; };
    return within(s.personCount) && within(s.placeCount) && within(s.sourceCount);
}

using Load = kz::FileResult (*)(kz::BoardState &, const kz::DeskPaths &);
using Save = kz::FileResult (*)(const kz::BoardState &, const kz::DeskPaths &);

// The four local files: each loader beside its saver.
struct LocalFile {
    Load load;
    Save save;
};
const LocalFile kLocalFiles[] = {
    {kz::loadDataFolder, kz::saveDataFolder},
    {kz::loadSettings, kz::saveSettings},
    {kz::loadPlaces, kz::savePlaces},
    {kz::loadSources, kz::saveSources},
};

// Loads the file, saves what was read and, when the save took it (a byte that decodes to no
// character cannot be stored again), loads that again; otherwise second stays as first.
void roundTrip(int which, const kz::DeskPaths &desk, kz::BoardState &first, kz::BoardState &second)
{
    if (which < 4) {
        const LocalFile &f = kLocalFiles[which];
        f.load(first, desk);
        second = first;
        if (f.save(first, desk)) f.load(second, desk);
        return;
    }
    // A file that ends early is read again a few times; the fuzzer does not wait between.
    const bool loaded = bool(kz::loadPersons(first, desk));
    second = first;
    // A destination saved unchanged keeps every entry as stored, whatever another program wrote
    // (quotes, bytes that are no text): every desk then reads exactly what it read before.
    if (loaded && first.personCount > 0 && kz::savePersons(first, desk, kz::PersonsChange::place(0))) {
        if (!kz::loadPersons(second, desk) || second.personNames != first.personNames
            || second.personPlaces != first.personPlaces)
            std::abort();
    }
    if (loaded && kz::savePersons(first, desk, kz::PersonsChange::whole())) kz::loadPersons(second, desk);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = [] {
        kz::setShortReadPauseForTesting(0);
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    static const char *const names[] = {"pathfile.dat", "parametr.dat", "place.dat", "denmoto.dat",
                                        "person.dat"};
    const int which = data[0] % 5;
    const kz::DeskPaths desk{fuzzDeskDir().path()};
    writeFile(QDir(desk.workDir).filePath(QString::fromLatin1(names[which])), data + 1, size - 1);

    kz::BoardState first, second;
    roundTrip(which, desk, first, second);
    if (!withinLists(first) || !withinLists(second)) std::abort();
    if (first.personCount != second.personCount || first.placeCount != second.placeCount
        || first.sourceCount != second.sourceCount)
        std::abort();
    if (which == 1
        && (first.boardColumns != second.boardColumns || first.paletteRows != second.paletteRows
            || first.cellWidth != second.cellWidth || first.cellHeight != second.cellHeight
            || first.labelFontSize != second.labelFontSize))
        std::abort();
    return 0;
}
