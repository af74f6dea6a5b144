#pragma once
// A desk and its shared folder in a temporary directory, filled as an office would fill them:
// 101 persons in person.dat and a memo file of a given number of records for the desk's user.
// Every file's modification time is put an hour back, as on a board that has been running a
// while, so the refresh trusts the stamps it takes.

#include "board/BoardState.h"
#include "board/DataFiles.h"
#include "board/DeskPaths.h"
#include "board/MemoFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QDateTime>

#include <stdexcept>

namespace bench {

// Puts the file's modification time an hour back, plus extraMs milliseconds (distinct values
// give distinct times, as the writes of another desk would have).
inline void ageFile(const QString &path, long extraMs = 0)
{
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600).addMSecs(extraMs);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set the file's modification time");
}

struct Desk {
    QTemporaryDir root;
    kz::DeskPaths paths;
    QString shared;
    kz::BoardState state;
    QByteArray personVersions[2];
    long personChanges = 0;

    explicit Desk(int persons = 101, int memoRecords = 10)
    {
        if (!root.isValid()) throw std::runtime_error("no temporary directory");
        QDir(root.path()).mkpath(QStringLiteral("desk"));
        QDir(root.path()).mkpath(QStringLiteral("shared"));
        paths.workDir = root.filePath(QStringLiteral("desk"));
        shared = root.filePath(QStringLiteral("shared")) + QLatin1Char('/');
        state.dataFolder = shared;
        state.userName = QStringLiteral("社員050");
        state.personCount = qint16(persons);
        for (int i = 0; i < persons; ++i) {
            state.personNames[i] = QStringLiteral("社員%1").arg(i, 3, 10, QLatin1Char('0'));
            state.personPlaces[i] = QStringLiteral("会議室（%1時戻り）").arg(i % 24);
        }
        if (!kz::saveDataFolder(state, paths)) throw std::runtime_error("pathfile.dat");
        if (!kz::savePersons(state, paths, kz::PersonsChange::whole())) throw std::runtime_error("person.dat");
        writeMemoFile(memoRecords);
        age();
    }

    QString pathFile() const { return paths.localFile(QStringLiteral("pathfile.dat")); }
    QString personsFile() const { return paths.sharedFile(state.dataFolder, QStringLiteral("person.dat")); }
    QString memoFile() const { return kz::memoFilePath(state, paths, state.userName).path; }

    // Record 1 unread, every other record deleted: an office's long-kept memo file.
    void writeMemoFile(int records)
    {
        kz::MemoRecord r;
        r.recipient = state.userName;
        r.dateText = QStringLiteral("2026/12/13");
        r.timeText = QStringLiteral("9:00:00");
        r.taker = QStringLiteral("社員001");
        r.caller = QStringLiteral("ＡＢＣ商事　営業部");
        r.message = QStringLiteral("見積りの件でお電話ください。");
        r.status = 0;
        const QByteArray deleted = r.toBytes().bytes;
        r.status = 1;
        const QByteArray unread = r.toBytes().bytes;
        QByteArray all;
        all.reserve(qsizetype(records) * kz::MemoRecord::kSize);
        for (int n = 1; n <= records; ++n) all += n == 1 ? unread : deleted;
        QFile f(memoFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(all) != all.size())
            throw std::runtime_error("memo file");
    }

    // Another desk's change of person.dat, as another process makes it: one destination
    // changed, back and forth, written in place with a modification time of its own.
    void changePersonsElsewhere()
    {
        const QString path = personsFile();
        if (personVersions[0].isEmpty()) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("person.dat");
            personVersions[0] = f.readAll();
            personVersions[1] = personVersions[0];
            personVersions[1].replace(kz::cp932::encode(QStringLiteral("会議室（0時戻り）")).bytes,
                                      kz::cp932::encode(QStringLiteral("外出")).bytes);
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("person.dat");
        f.write(personVersions[++personChanges % 2]);
        f.close();
        ageFile(path, personChanges);
    }

    void age()
    {
        ageFile(pathFile());
        ageFile(personsFile());
        ageFile(memoFile());
    }
};

} // namespace bench
