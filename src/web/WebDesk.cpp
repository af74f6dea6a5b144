/*
 * Turns the web API's requests into the board layer's file operations on the shared folder and
 * answers each with a Reply of HTTP status and compact JSON. Every public method builds a fresh
 * BoardState pointed at m_dataFolder and reads person.dat or a memo file anew, so nothing carries
 * over between calls. Writes go through withPatience, which retries while the file's lock stays
 * Busy; after a successful write the account, the change and whose it was go to m_log. File
 * failures answer 503 when the lock was busy and 500 otherwise, while refused input answers 422,
 * 409 or 404 with a Japanese reason.
 */
#include "web/WebDesk.h"

#include "board/BoardState.h"
#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "board/LineFormat.h"
#include "board/MemoFile.h"
#include "board/SharedFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kz::web {

namespace {

// How often a read of person.dat is tried before it counts as a failure: each read already rides
// out a file being rewritten for a second or more.
constexpr int kLoadTries = 3;
// A write that found the file's lock held the whole time the board layer waited is tried again.
constexpr int kWriteTries = 3;
// The longest destination the page may store: a person.dat line has no fixed width, but a line
// far longer than any board cell shows is no destination.
constexpr int kMaxDestination = 100;
// The most recent records the memo list gives: a memo file only grows.
constexpr qint32 kMaxListed = 500;

// QJsonDocument takes an array or an object, so the two are serialized apart; any other value goes
// through toObject and comes out as an empty object.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Only ASCII spaces are chopped, not tabs or full-width blanks; a text of nothing but spaces
// becomes empty.
QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// CR and LF count as controls too, so a caller that allows line breaks must remove them before
// asking.
bool hasControl(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// The failure of a file operation as an answer: a lock held too long is worth trying again.
Reply fileFault(const kz::FileResult &r)
{
    // Busy maps to 503 so the page may try again; every other fault, Missing included, maps to
    // 500.
    return errorReply(r.fault == kz::FileFault::Busy ? 503 : 500, r.message());
}

// Calls write at most kWriteTries times, stopping at the first success or at any fault other than
// Busy; three Busy results in a row return the last one, which fileFault turns into 503.
template <class Write>
kz::FileResult withPatience(Write &&write)
{
    kz::FileResult result;
    for (int i = 0; i < kWriteTries; ++i) {
        result = write();
        if (result || result.fault != kz::FileFault::Busy)
            break;
    }
    return result;
}

// The person by name as the board keeps it: exactly, else with trailing blanks ignored.
int findPerson(const kz::BoardState &s, const QString &name)
{
    // The exact pass runs first so that an exact name wins over an earlier row that only matches
    // once trailing blanks are ignored; the first matching row is taken in each pass, and -1 means
    // no match.
    for (int i = 0; i < s.personCount; ++i)
        if (s.personNames[size_t(i)] == name)
            return i;
    const QString trimmed = withoutTrailingBlanks(name);
    for (int i = 0; i < s.personCount; ++i)
        if (withoutTrailingBlanks(s.personNames[size_t(i)]) == trimmed)
            return i;
    return -1;
}

// A text of a memo field as the page shows it: the blanks that fill the field removed, line
// breaks as LF.
QString shownText(QString text)
{
    // NULs are removed everywhere before the trailing spaces are chopped, so a field such as "abc
    // " followed by NUL padding shows as "abc"; a lone CR is kept.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.remove(QChar(0));
    return withoutTrailingBlanks(text);
}

} // namespace

Reply errorReply(int status, const QString &reason)
{
    return {status, json(QJsonObject{{QStringLiteral("error"), reason}})};
}

WebDesk::WebDesk(const QString &sharedDir, const QString &deskDir, WriteLog log)
    : m_log(std::move(log))
{
    // The trailing '/' is the form m_dataFolder keeps, as the header states.
    m_dataFolder = QDir(sharedDir).absolutePath() + QLatin1Char('/');
    // Without a desk folder the shared folder serves as the desk's work folder, so the presets are
    // looked for there.
    m_desk.workDir = deskDir.isEmpty() ? QDir(sharedDir).absolutePath() : QDir(deskDir).absolutePath();
}

QString WebDesk::personFile() const { return m_desk.sharedFile(m_dataFolder, QStringLiteral("person.dat")); }

QString WebDesk::memoFile(const QString &account) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    const kz::MemoPath p = kz::memoFilePath(s, m_desk, account);
    // An empty path means the board layer could not form one for this account.
    return p.ok() ? p.path : QString();
}

int WebDesk::unread(const QString &account) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    s.userName = account;
    // An account with no valid memo path counts as having no unread memos rather than as a
    // failure.
    if (!kz::memoFilePath(s, m_desk, account).ok())
        return 0;
    const kz::UnreadScan scan = kz::scanUnread(s, m_desk, 1);
    // -1 tells the page that the count failed, while the board reply built from it still answers
    // 200.
    return scan.ok ? int(scan.unread) : -1;
}

kz::FileResult WebDesk::loadBoard(kz::BoardState &s) const
{
    s.dataFolder = m_dataFolder;
    kz::FileResult loaded = kz::loadPersons(s, m_desk);
    // One first read plus at most kLoadTries - 1 more, so three reads in all.
    for (int i = 1; i < kLoadTries && !loaded; ++i)
        loaded = kz::loadPersons(s, m_desk);
    return loaded;
}

bool WebDesk::onBoard(const QString &account) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    // Unlike loadBoard this reads once, and a failed read counts as not on the board.
    return kz::loadPersons(s, m_desk) && findPerson(s, account) >= 0;
}

Reply WebDesk::board(const QString &account) const
{
    kz::BoardState s;
    if (const kz::FileResult loaded = loadBoard(s); !loaded)
        return fileFault(loaded);
    return board(account, s);
}

Reply WebDesk::board(const QString &account, const kz::BoardState &s) const
{
    QJsonArray persons;
    // The index is the row's position in person.dat; setDestination checks it again against the
    // name.
    for (int i = 0; i < s.personCount; ++i)
        persons.append(QJsonObject{{QStringLiteral("index"), i},
                                   {QStringLiteral("name"), s.personNames[size_t(i)]},
                                   {QStringLiteral("destination"), s.personPlaces[size_t(i)]}});
    return {200, json(QJsonObject{{QStringLiteral("me"), account},
                                  {QStringLiteral("unread"), unread(account)},
                                  {QStringLiteral("persons"), persons}})};
}

Reply WebDesk::presets() const
{
    kz::BoardState s;
    // A missing or damaged list offers what could be read: the presets are a convenience.
    (void)kz::loadPlaces(s, m_desk);
    (void)kz::loadSources(s, m_desk);
    QJsonArray places;
    for (int i = 0; i < s.placeCount; ++i)
        places.append(s.placeNames[size_t(i)]);
    QJsonArray callers;
    for (int i = 0; i < s.sourceCount; ++i)
        callers.append(s.sourceNames[size_t(i)]);
    return {200, json(QJsonObject{{QStringLiteral("places"), places}, {QStringLiteral("callers"), callers}})};
}

Reply WebDesk::setDestination(const QString &account, int index, const DestinationBody &body) const
{
    // Stored as the board's edit box stores it: commas become full stops, a leading quote and
    // leading blanks would not read back.
    const QString place = kz::storableText(body.destination);
    if (hasControl(place))
        return errorReply(422, QStringLiteral("行き先に改行や制御文字は使えません"));
    if (const QString why = kz::cp932::unstorableReason(place); !why.isEmpty())
        return errorReply(422, why);
    // The length counts QString UTF-16 units, not CP932 bytes.
    if (place.size() > kMaxDestination)
        return errorReply(422, QStringLiteral("行き先は %1 文字までです").arg(kMaxDestination));

    kz::BoardState s;
    if (const kz::FileResult loaded = loadBoard(s); !loaded)
        return fileFault(loaded);
    // A row moved or renamed by another desk since the page read the board fails the name check
    // and answers 409 rather than changing someone else's destination.
    if (index < 0 || index >= s.personCount || s.personNames[size_t(index)] != body.name)
        return errorReply(409, QStringLiteral("「%1」はこの位置にいません。盤を読み直してください").arg(body.name));
    s.personPlaces[size_t(index)] = place;
    // The change names only this row's place, so the board layer applies that change alone to the
    // person.dat it re-reads.
    if (const kz::FileResult saved = withPatience(
            [&] { return kz::savePersons(s, m_desk, kz::PersonsChange::place(index)); });
        !saved)
        return fileFault(saved);
    m_log(account, QStringLiteral("行き先「%1」").arg(place), body.name);
    // Answers with the board read afresh, which includes the changes made by other desks.
    return board(account);
}

Reply WebDesk::memos(const QString &account) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    const kz::MemoPath file = kz::memoFilePath(s, m_desk, account);
    if (!file.ok())
        return errorReply(422, file.error.reason);
    QByteArray bytes;
    const kz::FileResult read = kz::readWholeFile(file.path, bytes);
    // A missing memo file simply means no memos, so the list is empty.
    if (!read && read.fault != kz::FileFault::Missing)
        return fileFault(read);
    // Records are numbered from 1; with 620 whole records, first is 121 and records 121 to 620 are
    // listed (500), while with 10 records first is 1.
    const qint32 count = qint32(bytes.size() / kz::MemoRecord::kSize);
    const qint32 first = std::max<qint32>(1, count - kMaxListed + 1);
    QJsonArray list;
    kz::forEachRecord(bytes, [&](qint32 n, const char *data) {
        if (n < first)
            return;
        const kz::MemoRecord r = kz::MemoRecord::fromBytes(data);
        list.append(QJsonObject{{QStringLiteral("record"), n},
                                {QStringLiteral("status"), r.status},
                                {QStringLiteral("date"), shownText(r.dateText)},
                                {QStringLiteral("time"), shownText(r.timeText)},
                                {QStringLiteral("taker"), shownText(r.taker)},
                                {QStringLiteral("kind"), r.kind},
                                {QStringLiteral("contact"), r.contact},
                                {QStringLiteral("request"), r.request},
                                {QStringLiteral("caller"), shownText(r.caller)},
                                {QStringLiteral("message"), shownText(r.message)}});
    });
    return {200, json(list)};
}

Reply WebDesk::sendMemo(const QString &account, const MemoBody &body) const
{
    // A name the check accepts may still be empty, so that case gets its own reason.
    if (const QString why = kz::memoNameFault(body.to); !why.isEmpty() || body.to.isEmpty())
        return errorReply(422, why.isEmpty() ? QStringLiteral("宛先を指定してください") : why);
    kz::BoardState s;
    if (const kz::FileResult loaded = loadBoard(s); !loaded)
        return fileFault(loaded);
    // The lenient match lets "Sato " find "Sato"; the recipient then takes the board's exact
    // spelling.
    const int index = findPerson(s, body.to);
    if (index < 0)
        return errorReply(422, QStringLiteral("「%1」という人は名簿にいません").arg(body.to));

    kz::MemoRecord record;
    record.status = 1;
    // The name as the board shows it, so that the file is the one its owner's desk reads.
    record.recipient = s.personNames[size_t(index)];
    // The board's spelling can differ from the one already checked, so it is checked again.
    if (const QString why = kz::memoNameFault(record.recipient); !why.isEmpty())
        return errorReply(422, why);
    const kz::MemoStamp stamp = kz::memoStamp();
    record.dateText = stamp.dateText;
    record.timeText = stamp.timeText;
    record.taker = account;
    record.kind = body.kind;
    record.contact = body.contact;
    record.request = body.request;
    record.caller = body.caller;
    // The memo pad stores line breaks as CR LF.
    QString message = body.message;
    // Folding CR LF to LF first means both "\r\n" and "\n" end up as a single CR LF, never as CR
    // CR LF.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    record.message = message.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    // The entries hold references to the record's texts, so the checks see the final values,
    // message line breaks included.
    const struct {
        QString what;
        const QString &text;
        int width;
        bool lines;
    } fields[] = {
        {QStringLiteral("受付者"), record.taker, kz::MemoRecord::kTakerWidth, false},
        {QStringLiteral("相手"), record.caller, kz::MemoRecord::kCallerWidth, false},
        {QStringLiteral("伝言"), record.message, kz::MemoRecord::kMessageWidth, true},
    };
    for (const auto &f : fields) {
        QString checked = f.text;
        // The stored CR LF pairs would fail the control check; a lone CR still fails it.
        if (f.lines)
            checked.remove(QLatin1String("\r\n"));
        if (hasControl(checked))
            return errorReply(422, QStringLiteral("%1に制御文字は使えません").arg(f.what));
        if (const QString why = kz::cp932::unstorableReason(f.text); !why.isEmpty())
            return errorReply(422, QStringLiteral("%1: %2").arg(f.what, why));
        // Widths are CP932 bytes, and a full-width character takes two, so a width of 40 allows 20
        // full-width characters.
        if (kz::cp932::encode(f.text).bytes.size() > f.width)
            return errorReply(422, QStringLiteral("%1は %2 バイト (全角 %3 文字) までです")
                                       .arg(f.what)
                                       .arg(f.width)
                                       .arg(f.width / 2));
    }
    // The path is checked before the append so that a refused name answers 422 rather than as a
    // file fault.
    const kz::MemoPath file = kz::memoFilePath(s, m_desk, record.recipient);
    if (!file.ok())
        return errorReply(422, file.error.reason);
    if (const kz::FileResult appended =
            withPatience([&] { return kz::appendMemo(s, m_desk, record.recipient, record); });
        !appended)
        return fileFault(appended);
    m_log(account, QStringLiteral("伝言を送信"), record.recipient);
    // 201 answers with the recipient as stored, which may differ from the name the page sent.
    return {201, json(QJsonObject{{QStringLiteral("to"), record.recipient}})};
}

Reply WebDesk::deleteMemo(const QString &account, qint32 record) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    s.userName = account;
    const kz::MemoPath file = kz::memoFilePath(s, m_desk, account);
    if (!file.ok())
        return errorReply(422, file.error.reason);
    QByteArray bytes;
    (void)kz::readWholeFile(file.path, bytes);
    // Record numbers are 1-based and checked against the whole records read from the file.
    if (record < 1 || record > bytes.size() / kz::MemoRecord::kSize)
        return errorReply(404, QStringLiteral("その伝言はありません"));
    // The board layer's delete and restore get the account only through s, whose userName is set
    // above.
    if (const kz::FileResult done = withPatience([&] { return kz::deleteMemo(s, m_desk, record); }); !done)
        return fileFault(done);
    m_log(account, QStringLiteral("伝言 %1 を削除").arg(record), account);
    // Answers with the memo list read afresh after the change.
    return memos(account);
}

Reply WebDesk::restoreAll(const QString &account) const
{
    kz::BoardState s;
    s.dataFolder = m_dataFolder;
    s.userName = account;
    const kz::MemoPath file = kz::memoFilePath(s, m_desk, account);
    if (!file.ok())
        return errorReply(422, file.error.reason);
    // The path check above runs first so that an account with no memo path answers 422 before
    // anything is written.
    if (const kz::FileResult done = withPatience([&] { return kz::restoreAllMemos(s, m_desk); }); !done)
        return fileFault(done);
    m_log(account, QStringLiteral("伝言をすべて復活"), account);
    return memos(account);
}

} // namespace kz::web
