#include "board/DataFiles.h"

#include "board/HostFiles.h"
#include "board/LayoutSettings.h"
#include "board/LineFormat.h"
#include "board/OwnWrites.h"
#include "board/SharedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace kz {

namespace {

const QString kPathFile = QStringLiteral("pathfile.dat");
const QString kSettingsFile = QStringLiteral("parametr.dat");
const QString kPlacesFile = QStringLiteral("place.dat");
const QString kSourcesFile = QStringLiteral("denmoto.dat");
const QString kPersonsFile = QStringLiteral("person.dat");

} // namespace

QStringList localFileNames() { return {kPathFile, kSettingsFile, kPlacesFile, kSourcesFile}; }

namespace {

// A person.dat that ends before its count, or in the middle of a line, may be half-written by
// another desk: read it again this many times, this far apart (one second in all), before the
// load counts as failed. Short pauses catch the file soon after the writer is done.
constexpr int kShortReadRetries = 40;
constexpr int kShortReadPauseMs = 25;
std::atomic_int g_shortReadPauseMs = kShortReadPauseMs;
constexpr int kLockedShortReadMs = 6000;

// A save found person.dat, or the lock, changed between its read and its write.
const QString kChangedMeanwhile = QStringLiteral("読んだ後にほかの席が書き換えました");

FileResult readFault(const QString &path, const LineReader &reader)
{
    return FileResult::failure(path, reader.error(), reader.line());
}

FileResult unencodableFault(const QString &path, char32_t ch)
{
    return FileResult::failure(path, cp932::unstorableMessage(ch));
}

// Writes a file's bytes, or says which character stopped it; nothing is written then.
FileResult writeLines(const QString &path, const LineWriter &writer, bool encoded, SharedFileLock *lock = nullptr)
{
    if (!encoded) return unencodableFault(path, *writer.unencodable());
    return replaceFileContent(path, writer.bytes(), lock);
}

qint16 writableCount(qint16 count)
{
    return qint16(std::clamp<int>(count, 0, kListCapacity));
}

// place.dat and denmoto.dat: a count line, then one text line per entry.
FileResult loadList(const QString &path, qint16 &count, TextList &entries)
{
    QByteArray bytes;
    bool exists = true;
    FileResult read = readWholeFile(path, bytes, &exists);
    if (!exists) {
        count = 0;
        return FileResult::success(path);
    }
    if (!read) {
        count = 0;
        return read;
    }
    LineReader reader(bytes);
    qint16 stated = 0;
    if (!reader.readInteger(stated)) {
        count = 0;
        return readFault(path, reader);
    }
    if (stated < 0) {
        count = 0;
        return FileResult::failure(path, QStringLiteral("件数 %1 が負の数です").arg(stated), 1);
    }
    const int wanted = std::min<int>(stated, kListCapacity);
    count = 0;
    for (int i = 0; i < wanted; ++i) {
        if (!reader.readText(entries[i]))
            return FileResult::failure(
                path, QStringLiteral("%1 件のはずが %2 件で終わっています").arg(stated).arg(i), reader.line());
        count = qint16(i + 1);
    }
    if (stated > kListCapacity)
        return FileResult::failure(
            path, QStringLiteral("件数 %1 が上限の %2 を超えています").arg(stated).arg(kListCapacity), 1);
    return FileResult::success(path);
}

FileResult saveList(const QString &path, qint16 count, const TextList &entries)
{
    LineWriter writer;
    const int n = writableCount(count);
    writer.integer(n);
    bool encoded = true;
    for (int i = 0; i < n && encoded; ++i) encoded = writer.text(entries[i]);
    return writeLines(path, writer, encoded);
}

// person.dat as read: the entries and, for each, its fields exactly as stored (quotes included),
// so that an entry this desk did not change is written back exactly as another desk stored it
// and reads the same everywhere: a quoted "a,b" written back bare would become two fields.
struct PersonFile {
    bool countRead = false;
    qint16 statedCount = 0;
    QStringList names, places;
    QList<QByteArray> nameBytes, placeBytes;
    FileResult result;
    bool endedEarly = false;   // ends before its count: being written, or cut
    bool unterminated = false; // whole, but its last line has no line end
    int linesPastCount = 0;    // lines with something on them after the count's last person
    QByteArray bytes;

    int count() const { return int(names.size()); }
    int indexOf(const QString &name) const { return int(names.indexOf(name)); }
};

PersonFile parsePersons(const QString &path, ReadPatience patience)
{
    PersonFile file;
    QByteArray &bytes = file.bytes;
    file.result = readWholeFile(path, bytes, nullptr, patience);
    if (!file.result) return file;
    LineReader reader(bytes);
    if (!reader.readInteger(file.statedCount)) {
        // An empty file, or one cut inside its count line, is one being rewritten in place; so is
        // one that starts with NUL bytes: a file share may show the new length before the data.
        file.endedEarly = reader.ranOut() || bytes.startsWith('\0');
        file.result = readFault(path, reader);
        return file;
    }
    file.countRead = true;
    const int wanted = std::clamp<int>(file.statedCount, 0, kListCapacity);
    for (int i = 0; i < wanted; ++i) {
        QByteArray name, place, storedName, storedPlace;
        if (!reader.readTextBytes(name, &storedName) || !reader.readTextBytes(place, &storedPlace)) {
            file.endedEarly = true;
            file.result = FileResult::failure(
                path, QStringLiteral("%1 人分のはずが %2 人分で終わっています").arg(file.statedCount).arg(i),
                reader.line());
            return file;
        }
        file.nameBytes.append(storedName);
        file.placeBytes.append(storedPlace);
        file.names.append(cp932::decode(name));
        file.places.append(cp932::decode(place));
    }
    if (file.statedCount > kListCapacity)
        file.result = FileResult::failure(
            path, QStringLiteral("%1 人の名簿は読めません。一度に出せるのは %2 人までです").arg(file.statedCount).arg(kListCapacity),
            1, FileFault::Content);
    else
        file.result = FileResult::success(path);
    for (const QByteArray &line : bytes.mid(reader.position()).split('\n'))
        if (!line.trimmed().isEmpty() && line.trimmed() != "\x1a") ++file.linesPastCount;
    // Every line the board writes ends with a line end: a file that stops inside its last line may
    // be still being written, its last destination cut short.
    file.unterminated = !bytes.endsWith('\n') && !bytes.endsWith('\r');
    return file;
}

// Reads person.dat, riding out a file that another desk is rewriting in place: one that ends
// before its count is read again for up to a second; one that is whole but for the line end of
// its last line, until it has stayed the same for a tenth of a second (a file edited by hand
// stays so, and is then taken as it reads).
PersonFile readPersons(const QString &path, ReadPatience patience)
{
    constexpr int kSettledReads = 4;
    PersonFile file = parsePersons(path, patience);
    int same = 0;
    // While another desk holds the lock, a cut file is that desk's write under way, which a hiccup
    // of a file share can hold up for seconds: it is waited for longer.
    const QString lock = path + QStringLiteral(".lock");
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; (file.endedEarly || file.unterminated)
         && (attempt < kShortReadRetries || (patience != ReadPatience::UnderOwnLock && patience != ReadPatience::Once && clock.elapsed() < kLockedShortReadMs && QFileInfo::exists(lock)));
         ++attempt) {
        QThread::msleep(unsigned(g_shortReadPauseMs.load()));
        PersonFile again = parsePersons(path, patience);
        // A file that stops inside a double-byte character is never taken as settled: a writer
        // held up longer than the settling time has only written half of it.
        const bool settled = again.unterminated && again.bytes == file.bytes && !cp932::endsInsideCharacter(again.bytes);
        same = settled ? same + 1 : 0;
        file = std::move(again);
        if (same >= kSettledReads) break;
    }
    if (file.result && file.unterminated && same < kSettledReads && file.count() > 0) {
        // Still changing when the retries ran out: a writer slower than a second is at work, and
        // the last destination read may be cut short, so it is not taken.
        file.names.removeLast();
        file.places.removeLast();
        file.nameBytes.removeLast();
        file.placeBytes.removeLast();
        file.result = FileResult::failure(
            path, QStringLiteral("ほかの席が書き込んでいる途中のため、最後まで読めませんでした"), 2 * file.count() + 2);
    }
    return file;
}

// One entry of person.dat to write: the text, and the stored bytes when it is unchanged from
// the file.
struct PersonEntry {
    QString name, place;
    QByteArray nameBytes, placeBytes;
    bool nameStored = false, placeStored = false;
};

QList<PersonEntry> entriesOf(const PersonFile &file)
{
    QList<PersonEntry> out;
    for (int i = 0; i < file.count(); ++i)
        out.append({file.names[i], file.places[i], file.nameBytes[i], file.placeBytes[i], true, true});
    return out;
}

QList<PersonEntry> entriesOf(const BoardState &s)
{
    QList<PersonEntry> out;
    for (int i = 0; i < writableCount(s.personCount); ++i) out.append({s.personNames[i], s.personPlaces[i], {}, {}, false, false});
    return out;
}

void setPlace(PersonEntry &entry, const QString &place)
{
    if (entry.place == place) return;
    entry.place = place;
    entry.placeStored = false;
}

// The names editor's list applied to the file as it is now. Every person who was in the list
// when the editor opened and is still in the file keeps the destination the file holds (with
// any change another desk made meanwhile) as stored, unless the editor itself gave another; a
// name the editor did not change keeps its stored bytes too. Only the editor's own changes and
// additions are encoded.
QList<PersonEntry> mergeNames(const BoardState &s, const PersonFile &file, const PersonsChange &change)
{
    QList<PersonEntry> out = entriesOf(s);
    for (int i = 0; i < out.size(); ++i) {
        PersonEntry &entry = out[i];
        const int opened = i < change.openedRows.size() ? change.openedRows[i]
                                                        : int(change.openedNames.indexOf(entry.name));
        if (opened < 0 || opened >= change.openedNames.size()) continue;
        const int inFile = file.indexOf(change.openedNames[opened]);
        if (inFile < 0) continue;
        if (entry.name == file.names[inFile]) {
            entry.nameBytes = file.nameBytes[inFile];
            entry.nameStored = true;
        }
        const bool ownChange = opened < change.openedPlaces.size() && entry.place != change.openedPlaces[opened]
            && file.places[inFile] == change.openedPlaces[opened];
        if (ownChange) continue;
        entry.place = file.places[inFile];
        entry.placeBytes = file.placeBytes[inFile];
        entry.placeStored = true;
    }
    return out;
}

// Writes person.dat, once `stillCurrent` has said that nothing changed since it was read.
FileResult writePersons(const QString &path, const QList<PersonEntry> &entries,
                        const std::function<bool()> &stillCurrent, SharedFileLock &lock)
{
    LineWriter writer;
    writer.integer(entries.size());
    bool encoded = true;
    for (const PersonEntry &e : entries) {
        if (e.nameStored) writer.textBytes(e.nameBytes);
        else encoded = encoded && writer.text(e.name);
        if (e.placeStored) writer.textBytes(e.placeBytes);
        else encoded = encoded && writer.text(e.place);
        if (!encoded) break;
    }
    if (encoded && !stillCurrent()) return FileResult::failure(path, FileFault::Busy, kChangedMeanwhile);
    return writeLines(path, writer, encoded, &lock);
}

// The save under the lock: re-read person.dat, apply this desk's change, write it. A file that
// cannot be read is never written over from this desk's list, which would lose every change other
// desks made since this desk last read it; only the names editor, whose list is the whole list,
// creates a person.dat that is not there or rewrites one it could not read to its end.
FileResult savePersonsLocked(const BoardState &s, const QString &path, const PersonsChange &change,
                             SharedFileLock &lock)
{
    const PersonFile file = readPersons(path, ReadPatience::UnderOwnLock);
    const bool missing = file.result.fault == FileFault::Missing;
    const bool wholeList = change.kind != PersonsChange::Kind::Place;
    if (missing) {
        // A replace that never finished is not put in person.dat's place: nothing proves it newer
        // than what later saves acknowledged. It is named, for someone to look at.
        const QStringList left = leftoverReplaces(path);
        if (!wholeList || !left.isEmpty()) {
            const QString why = left.isEmpty()
                ? QStringLiteral("person.dat が見つからないため、保存できませんでした")
                : QStringLiteral("person.dat が見つからないため、保存できませんでした。書きかけの %1 が残っています。"
                                 "中身を確かめて person.dat に名前を変えるか、削除して下さい")
                      .arg(QDir::toNativeSeparators(left.first()));
            return FileResult::failure(path, FileFault::Missing, why);
        }
    } else if (file.result) {
        // This desk holds the lock: a temporary file left beside is of a desk that died or lost its
        // lock half-way, and goes (that desk's late rename then finds nothing to put in place).
        removeLeftoverReplaces(path);
    }
    if (!file.result && !(wholeList && (missing || file.countRead))) {
        const QString why = QStringLiteral("person.dat を読み直せなかったため、ほかの席の変更を消さないよう、保存しませんでした（%1）")
                                .arg(file.result.reason);
        return FileResult::failure(path, file.result.fault == FileFault::None ? FileFault::Content : file.result.fault, why);
    }
    if (file.result && file.linesPastCount > 0)
        return FileResult::failure(
            path, FileFault::Content,
            QStringLiteral("person.dat には先頭行の人数（%1 人）より後にも %2 行書かれています。その人たちを消さないよう、"
                           "保存しませんでした。先頭行の人数を直してから、もう一度お試し下さい")
                .arg(file.statedCount)
                .arg(file.linesPastCount));
    // Whether person.dat is still as read; the lock itself is checked right before the write.
    const auto stillCurrent = [&] {
        QByteArray now;
        const FileResult again = readWholeFile(path, now);
        return again ? file.result.fault != FileFault::Missing && now == file.bytes : again.fault == FileFault::Missing && missing;
    };
    QList<PersonEntry> entries;
    if (change.kind == PersonsChange::Kind::Whole || missing) {
        entries = entriesOf(s);
    } else if (change.kind == PersonsChange::Kind::Names) {
        entries = mergeNames(s, file, change);
    } else {
        entries = entriesOf(file);
        const QString &name = s.personNames[change.index];
        const qsizetype namesakes = file.names.count(name);
        if (namesakes == 0)
            return FileResult::failure(
                path, QStringLiteral("「%1」さんはほかの席で名簿から外されたため、行き先を保存できませんでした").arg(name));
        // A name that stands once is that person wherever they stand now. Among namesakes only
        // the place in the list tells them apart, and only while the file still lists every name
        // where this desk shows it and each other namesake with the destination this desk shows
        // (namesakes swapped or moved elsewhere would otherwise have this change land on the
        // wrong one). A change to anybody else's destination does not stand in the way.
        int at = int(file.names.indexOf(name));
        if (namesakes > 1) {
            bool asShown = file.count() == writableCount(s.personCount);
            for (int j = 0; asShown && j < file.count(); ++j)
                asShown = file.names[j] == s.personNames[j]
                    && (j == change.index || file.names[j] != name || file.places[j] == s.personPlaces[j]);
            if (!asShown)
                return FileResult::failure(
                    path, FileFault::Content,
                    QStringLiteral("「%1」さんと同じ名前の人がほかにもいて、この席が読んだ後に名簿が変わったため、"
                                   "どの人の行き先かを決められず、保存しませんでした。表示が新しくなってから、もう一度お試し下さい")
                        .arg(name));
            at = change.index;
        }
        setPlace(entries[at], s.personPlaces[change.index]);
    }
    return writePersons(path, entries, stillCurrent, lock);
}

} // namespace

FileResult loadDataFolder(BoardState &s, const DeskPaths &desk)
{
    const QString path = desk.localFile(kPathFile);
    QByteArray bytes;
    bool exists = true;
    FileResult read = readWholeFile(path, bytes, &exists);
    if (!exists) return FileResult::success(path);
    if (!read) return read;
    LineReader reader(bytes);
    QString folder;
    if (reader.readText(folder)) s.dataFolder = folder;
    return FileResult::success(path);
}

FileResult saveDataFolder(const BoardState &s, const DeskPaths &desk)
{
    LineWriter writer;
    const bool encoded = writer.text(s.dataFolder);
    return writeLines(desk.localFile(kPathFile), writer, encoded);
}

FileResult loadSettings(BoardState &s, const DeskPaths &desk)
{
    const QString path = desk.localFile(kSettingsFile);
    const auto &settings = layoutSettings();
    // The fields from `field` on take their defaults; the user's name comes after the five.
    auto useDefaultsFrom = [&](int field) {
        for (int i = field; i < kLayoutSettingCount; ++i) settings[i].setValue(s, settings[i].byDefault);
        s.userName.clear();
    };

    QByteArray bytes;
    bool exists = true;
    FileResult read = readWholeFile(path, bytes, &exists);
    if (!read) {
        useDefaultsFrom(0);
        return exists ? read : FileResult::success(path);
    }
    LineReader reader(bytes);
    int field = 0;
    for (; field < kLayoutSettingCount; ++field) {
        const LayoutSetting &setting = settings[field];
        const bool got = setting.isInteger() ? reader.readInteger(s.*setting.integer) : reader.readNumber(s.*setting.number);
        if (!got) break;
    }
    if (field == kLayoutSettingCount && reader.readText(s.userName)) return FileResult::success(path);
    useDefaultsFrom(field);
    return readFault(path, reader);
}

FileResult saveSettings(const BoardState &s, const DeskPaths &desk)
{
    LineWriter writer;
    for (const LayoutSetting &setting : layoutSettings()) {
        if (setting.isInteger())
            writer.integer(s.*setting.integer);
        else
            writer.number(s.*setting.number);
    }
    const bool encoded = writer.text(s.userName);
    return writeLines(desk.localFile(kSettingsFile), writer, encoded);
}

FileResult loadPlaces(BoardState &s, const DeskPaths &desk)
{
    return loadList(desk.localFile(kPlacesFile), s.placeCount, s.placeNames);
}

FileResult savePlaces(const BoardState &s, const DeskPaths &desk)
{
    return saveList(desk.localFile(kPlacesFile), s.placeCount, s.placeNames);
}

FileResult loadSources(BoardState &s, const DeskPaths &desk)
{
    return loadList(desk.localFile(kSourcesFile), s.sourceCount, s.sourceNames);
}

FileResult saveSources(const BoardState &s, const DeskPaths &desk)
{
    return saveList(desk.localFile(kSourcesFile), s.sourceCount, s.sourceNames);
}

FileResult loadPersons(BoardState &s, const DeskPaths &desk)
{
    // A person.dat missing for a moment is most likely being replaced by another desk (some
    // shares delete and then rename): ride that out. One already known missing is asked once.
    const QString path = desk.sharedFile(s.dataFolder, kPersonsFile);
    const ReadPatience patience = s.personFileMissing ? ReadPatience::Once : ReadPatience::RideOut;
    const PersonFile file = readPersons(path, patience);
    if (file.countRead) {
        // A count of 0 or below loads no persons; one above the list's capacity keeps what fits.
        s.personCount = qint16(std::clamp<int>(file.statedCount, 0, kListCapacity));
        s.personsNotShown = qint16(std::max<int>(file.statedCount - kListCapacity, 0));
        for (int i = 0; i < file.count(); ++i) {
            s.personNames[i] = file.names[i];
            s.personPlaces[i] = file.places[i];
        }
    }
    s.personFileMissing = file.result ? 0 : 1;
    return file.result;
}

FileResult savePersons(const BoardState &s, const DeskPaths &desk, const PersonsChange &change)
{
    const QString path = desk.sharedFile(s.dataFolder, kPersonsFile);
    // Even a save that writes nothing may leave this desk's list ahead of the file: the next
    // refresh reads the file again.
    noteOwnWrite(path);
    if (change.kind == PersonsChange::Kind::Place && (change.index < 0 || change.index >= writableCount(s.personCount)))
        return FileResult::failure(path, QStringLiteral("%1 番目の人はいません").arg(change.index + 1));

    if (isLink(path))
        return FileResult::failure(path, FileFault::Link, QStringLiteral("シンボリックリンクには書き込みません"));

    // A share may let two desks hold the lock at once: the last check before the write finds
    // that out, and the change is applied again to the file as the other desk left it.
    constexpr int kTries = 4;
    for (int attempt = 1;; ++attempt) {
        SharedFileLock lock(path);
        if (!lock.locked()) return lock.result();
        const FileResult saved = savePersonsLocked(s, path, change, lock);
        if (saved.reason != kChangedMeanwhile && saved.reason != SharedFileLock::lostReason()) return saved;
        if (attempt == kTries)
            return FileResult::failure(path, FileFault::Busy,
                                       QStringLiteral("ほかの席が同時に書き込み続けたため、保存できませんでした。もう一度お試し下さい"));
    }
}

void setShortReadPauseForTesting(int ms)
{
    g_shortReadPauseMs = ms < 0 ? kShortReadPauseMs : ms;
}

namespace {
std::optional<DeskPaths> g_processDesk;
} // namespace

const DeskPaths &processDesk()
{
    if (!g_processDesk) g_processDesk = DeskPaths::process();
    return *g_processDesk;
}

void setProcessDesk(const DeskPaths &desk)
{
    g_processDesk = desk;
}

FileResult loadDataFolder() { return loadDataFolder(boardState(), processDesk()); }
FileResult saveDataFolder() { return saveDataFolder(boardState(), processDesk()); }
FileResult loadSettings() { return loadSettings(boardState(), processDesk()); }
FileResult saveSettings() { return saveSettings(boardState(), processDesk()); }
FileResult loadPlaces() { return loadPlaces(boardState(), processDesk()); }
FileResult savePlaces() { return savePlaces(boardState(), processDesk()); }
FileResult loadSources() { return loadSources(boardState(), processDesk()); }
FileResult saveSources() { return saveSources(boardState(), processDesk()); }
FileResult loadPersons() { return loadPersons(boardState(), processDesk()); }
FileResult savePersons(const PersonsChange &change) { return savePersons(boardState(), processDesk(), change); }

} // namespace kz
