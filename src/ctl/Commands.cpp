#include "ctl/Commands.h"

#include "ctl/Console.h"

#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "board/LineFormat.h"
#include "board/MemoFile.h"
#include "board/SharedFile.h"

#include <functional>

namespace kz::ctl {

namespace {

QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// The first character code page 932 cannot store, as a fault of the file it was meant for.
std::optional<kz::FileResult> unstorable(const QString &path, const QString &what,
                                         const QString &text)
{
    const QString why = kz::cp932::unstorableReason(text);
    if (why.isEmpty())
        return std::nullopt;
    return kz::FileResult::failure(path, QStringLiteral("%1: %2").arg(what, why));
}

// How often `set` reads person.dat before it gives up: each read already rides out a file
// being rewritten for a second or more.
constexpr int kLoadTries = 4;

kz::FileResult loadPersonsOf(Desk &desk)
{
    return kz::loadPersons(desk.state, desk.paths);
}

// Runs a write again while it fails because other desks held the file's lock the whole time the
// board layer waited: a script that sets a destination at log-out waits a little longer rather
// than lose it. Any other failure is reported at once; a write that failed after writing (a memo
// whose read-back did not show it) is never simply run again, since it may be stored.
kz::FileResult writeWithPatience(const std::function<kz::FileResult()> &write)
{
    constexpr int kTries = 3;
    kz::FileResult result;
    for (int i = 0; i < kTries; ++i) {
        result = write();
        if (result || result.fault != kz::FileFault::Busy)
            break;
    }
    return result;
}

QString notAPerson(const QString &name)
{
    return QStringLiteral("「%1」という人は名簿 (person.dat) にいません").arg(name);
}

} // namespace

int findPerson(const kz::BoardState &s, const QString &name)
{
    for (int i = 0; i < s.personCount; ++i)
        if (s.personNames[i] == name)
            return i;
    const QString trimmed = withoutTrailingBlanks(name);
    for (int i = 0; i < s.personCount; ++i)
        if (withoutTrailingBlanks(s.personNames[i]) == trimmed)
            return i;
    return -1;
}

QString printable(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return withoutTrailingBlanks(shown);
}

int runPersons(Desk &desk)
{
    if (const kz::FileResult loaded = loadPersonsOf(desk); !loaded)
        return fail(loaded);
    for (int i = 0; i < desk.state.personCount; ++i)
        printLine(QStringLiteral("%1\t%2\t%3")
                      .arg(i)
                      .arg(printable(desk.state.personNames[i]),
                           printable(desk.state.personPlaces[i])));
    return kExitOk;
}

int runSet(Desk &desk, const QString &name, const QString &destination)
{
    const QString personFile = desk.sharedFile(QStringLiteral("person.dat"));
    // Stored as the board's edit box stores it: a comma would split the line into two fields and
    // shift every later person in person.dat, a leading double quote or blank would not read back.
    const QString place = kz::storableText(destination);
    // A line break would do the same, and the board's one-line edit box cannot type one.
    for (const QChar c : place)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return fail(kz::FileResult::failure(
                personFile, QStringLiteral("行き先に改行や制御文字は使えません")));
    if (const auto fault = unstorable(personFile, QStringLiteral("行き先"), place))
        return fail(*fault);

    // A share may show another desk's rewrite of person.dat cut short for longer than a read
    // rides out; a script that sets a destination waits a little longer rather than lose it.
    kz::FileResult loaded = loadPersonsOf(desk);
    for (int i = 1; i < kLoadTries && !loaded; ++i)
        loaded = loadPersonsOf(desk);
    if (!loaded)
        return fail(loaded);
    const int index = findPerson(desk.state, name);
    if (index < 0)
        return fail(kz::FileResult::failure(personFile, notAPerson(name)));
    desk.state.personPlaces[size_t(index)] = place;
    if (const kz::FileResult saved = writeWithPatience([&] {
            return kz::savePersons(desk.state, desk.paths, kz::PersonsChange::place(index));
        });
        !saved)
        return fail(saved);
    return kExitOk;
}

int runMemoSend(Desk &desk, const MemoOptions &memo)
{
    // A name that cannot be a memo file name on every desk is refused before anything is read.
    if (const QString why = kz::memoNameFault(memo.to); !why.isEmpty())
        return fail(kz::FileResult::failure(memo.to, why));

    // The memo must reach someone who reads it: the recipient has to be on the board.
    if (const kz::FileResult loaded = loadPersonsOf(desk); !loaded)
        return fail(loaded);
    const int index = findPerson(desk.state, memo.to);
    if (index < 0)
        return fail(kz::FileResult::failure(desk.sharedFile(QStringLiteral("person.dat")),
                                            notAPerson(memo.to)));

    kz::MemoRecord record;
    record.status = 1;
    // The name as the board shows it, so that the file is the one its owner's desk reads.
    record.recipient = desk.state.personNames[size_t(index)];
    if (const QString why = kz::memoNameFault(record.recipient); !why.isEmpty())
        return fail(kz::FileResult::failure(record.recipient, why));
    const kz::MemoStamp stamp = kz::memoStamp();
    record.dateText = stamp.dateText;
    record.timeText = stamp.timeText;
    if (memo.taker) {
        record.taker = *memo.taker;
    } else {
        // The taker is the desk's own name: a memo must not go out with it silently empty.
        if (const kz::FileResult settings = kz::loadSettings(desk.state, desk.paths); !settings)
            return fail(QStringLiteral("受付者 (あなたの名前) が分からないため送りませんでした。"
                                       "--taker で指定できます。%1")
                            .arg(settings.message()));
        record.taker = desk.state.userName;
    }
    record.kind = memo.kind;
    record.contact = memo.contact;
    record.request = memo.request;
    record.caller = memo.from;
    record.message = memo.message;

    const kz::MemoPath file = kz::memoFilePath(desk.state, desk.paths, record.recipient);
    if (!file.ok())
        return fail(file.error);
    const std::pair<QString, QString> texts[] = {
        {QStringLiteral("宛先"), record.recipient},
        {QStringLiteral("受付者"), record.taker},
        {QStringLiteral("相手"), record.caller},
        {QStringLiteral("伝言"), record.message},
    };
    for (const auto &[what, text] : texts)
        if (const auto fault = unstorable(file.path, what, text))
            return fail(*fault);

    // The record's fields are fixed: a longer text is cut, and the sender learns what was kept.
    const struct {
        QString option;
        const QString &text;
        int width;
    } fields[] = {
        {memo.taker ? QStringLiteral("--taker") : QStringLiteral("受付者 (parametr.dat のあなたの名前)"),
         record.taker, kz::MemoRecord::kTakerWidth},
        {QStringLiteral("--from"), record.caller, kz::MemoRecord::kCallerWidth},
        {QStringLiteral("--message"), record.message, kz::MemoRecord::kMessageWidth},
    };
    QStringList cuts;
    for (const auto &f : fields) {
        if (kz::cp932::encode(f.text).bytes.size() <= f.width)
            continue;
        const QString kept = kz::cp932::decode(kz::cp932::encodeField(f.text, f.width).bytes);
        cuts << QStringLiteral("%1 は %2 バイトを超えています。入るのは「%3」までです")
                    .arg(f.option)
                    .arg(f.width)
                    .arg(printable(kept));
    }
    if (memo.strict && !cuts.isEmpty())
        return fail(cuts.join(QStringLiteral("。")) + QStringLiteral("。--strict のため送りませんでした"));

    if (const kz::FileResult appended = writeWithPatience([&] {
            return kz::appendMemo(desk.state, desk.paths, record.recipient, record);
        });
        !appended)
        return fail(appended);
    for (const QString &cut : cuts)
        warn(cut + QStringLiteral("。そこまでを送りました"));
    return kExitOk;
}

int runMemoList(Desk &desk, const QString &name)
{
    const kz::MemoPath target = kz::memoFilePath(desk.state, desk.paths, name);
    if (!target.ok())
        return fail(target.error);
    // Listing only reads: a person without a memo file has no memos, and none is created.
    QByteArray bytes;
    const kz::FileResult read = kz::readWholeFile(target.path, bytes);
    if (read.fault == kz::FileFault::Missing)
        return kExitOk;
    if (!read)
        return fail(read);
    kz::forEachRecord(bytes, [](qint32 n, const char *data) {
        const kz::MemoRecord r = kz::MemoRecord::fromBytes(data);
        printLine(QStringList{QString::number(n), QString::number(r.status),
                              printable(r.dateText), printable(r.timeText), printable(r.taker),
                              QString::number(r.kind), QString::number(r.contact),
                              QString::number(r.request), printable(r.caller),
                              printable(r.message)}
                      .join(QLatin1Char('\t')));
    });
    return kExitOk;
}

} // namespace kz::ctl
