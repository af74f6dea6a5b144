/*
 * Inspects one desk read-only and collects each fault as a Problem in the order found. run checks
 * the local files first, loading pathfile.dat, parametr.dat, place.dat and denmoto.dat into
 * m_local. It then checks person.dat, loading it into the separate m_persons and setting
 * m_personsLoaded. Those two records feed the later user-name and memo-owner comparisons. Each
 * text file goes through the same steps: read the raw bytes, scan its lines with checkLines, run
 * the board layer's loader, then look for lines past the stated count.
 */
#include "ctl/DeskCheck.h"

#include "ctl/Commands.h"

#include "board/Cp932.h"
#include "board/DataFiles.h"
#include "board/LayoutSettings.h"
#include "board/LineFormat.h"
#include "board/MemoFile.h"
#include "board/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kz::ctl {

namespace {

// A decoded line or memo field that contains this character is reported as holding bytes that are
// not code page 932 text.
constexpr QChar kReplacement(0xFFFD);

// Either separator counts, so a folder ending in / passes as well as one ending in \.
bool endsWithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'));
}

} // namespace

QString Problem::text() const
{
    // Line and Record problems carry their number in the text; a File problem ignores at and falls
    // through to the plain form below.
    switch (where) {
    case Where::Line: return QStringLiteral("%1 %2 行目: %3").arg(path).arg(at).arg(reason);
    case Where::Record: return QStringLiteral("%1 %2 件目: %3").arg(path).arg(at).arg(reason);
    case Where::File: break;
    }
    return QStringLiteral("%1: %2").arg(path, reason);
}

// Trace "a\r\nb\rc\n" → "a", "b", "c": a final line end adds no empty line, but "a\n\n" gives "a"
// and "". Empty input gives an empty list.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        // CR LF is one line end; without skipping the LF here, every CR LF file would gain an
        // empty line after each line and every later line number would be off.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << bytes.mid(start);
    return lines;
}

// The order is required: checkUserName reads m_local, filled by checkLocalFiles, and m_persons and
// m_personsLoaded, filled by checkPersonFile.
void DeskCheck::run()
{
    checkLocalFiles();
    checkPersonFile();
    checkUserName();
    checkMemoFiles();
}

void DeskCheck::add(const QString &path, Problem::Where where, int at, const QString &reason)
{
    m_problems << Problem{QDir::toNativeSeparators(path), where, at, reason};
}

// Only failures are recorded; a failure with a line number above zero becomes a line problem,
// otherwise a file problem.
void DeskCheck::addLoadResult(const kz::FileResult &result)
{
    if (!result)
        add(result.path, result.line > 0 ? Problem::Where::Line : Problem::Where::File,
            result.line, result.reason);
}

bool DeskCheck::readExisting(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    // The caller has already tested for existence, so a failure here is reported with Qt's error
    // text rather than as a missing file.
    if (!file.open(QIODevice::ReadOnly)) {
        add(path, Problem::Where::File, 0,
            QStringLiteral("読めません: %1").arg(file.errorString()));
        return false;
    }
    bytes = file.readAll();
    return true;
}

template <typename IsTextLine>
void DeskCheck::checkLines(const QString &path, const QByteArray &bytes, IsTextLine isTextLine)
{
    // Line numbers run from 1, the same numbering the loaders' isTextLine predicates and usedLines
    // counts use.
    const QList<QByteArray> lines = splitLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = int(i + 1);
        const QString text = kz::cp932::decode(lines[i]);
        if (text.contains(kReplacement))
            add(path, Problem::Where::Line, line,
                QStringLiteral("コードページ 932 の文字として読めないバイトがあります"));
        // The decode check covers every line, but comma and quote checks only apply to lines that
        // hold text items, since numeric lines are not read as text.
        if (!isTextLine(line))
            continue;
        if (text.contains(QLatin1Char(',')))
            add(path, Problem::Where::Line, line,
                QStringLiteral("カンマ (,) で二つの項目に分かれて読まれ、後の項目がずれます"));
        // Trimmed first, so a quote after leading blanks is still caught.
        if (text.trimmed().startsWith(QLatin1Char('"')))
            add(path, Problem::Where::Line, line,
                QStringLiteral("先頭の二重引用符 (\") のため、次の二重引用符までしか読まれません"));
    }
}

void DeskCheck::checkUnreadLines(const QString &path, const QByteArray &bytes, int usedLines)
{
    // Lines after the count's last entry are never read: an entry added by hand without raising
    // the count is missing from the board.
    const QList<QByteArray> lines = splitLines(bytes);
    usedLines = std::max(usedLines, 1); // a count of zero or below reads no entries
    for (qsizetype i = usedLines; i < lines.size(); ++i) {
        // Blank trailing lines are ignored; only the first non-blank unread line is reported, and
        // the scan then stops, so a file gets at most one such problem.
        if (!lines[i].trimmed().isEmpty()) {
            add(path, Problem::Where::Line, int(i + 1),
                QStringLiteral("先頭行の件数で読まれるのは %1 行目までのため、この行は読まれません")
                    .arg(usedLines));
            return;
        }
    }
}

void DeskCheck::checkLocalFiles()
{
    // A local file that does not exist is no fault: the board starts with its defaults.
    struct LocalFile {
        QString name;
        bool (*isTextLine)(int);
        kz::FileResult (*load)(kz::BoardState &, const kz::DeskPaths &);
        int (*usedLines)(const kz::BoardState &); // lines the board reads, when it is a list
    };
    // Per file: which lines hold text items, the loader that fills m_local, and how many lines the
    // board reads. pathfile.dat has no count, so it gets no unread-line check.
    const LocalFile files[] = {
        {QStringLiteral("pathfile.dat"), [](int line) { return line == 1; }, &kz::loadDataFolder,
         nullptr},
        {QStringLiteral("parametr.dat"), [](int line) { return line == 6; }, &kz::loadSettings,
         [](const kz::BoardState &) { return 6; }},
        {QStringLiteral("place.dat"), [](int line) { return line >= 2; }, &kz::loadPlaces,
         [](const kz::BoardState &s) { return 1 + int(s.placeCount); }},
        {QStringLiteral("denmoto.dat"), [](int line) { return line >= 2; }, &kz::loadSources,
         [](const kz::BoardState &s) { return 1 + int(s.sourceCount); }},
    };
    for (const LocalFile &f : files) {
        const QString path = m_desk.paths.localFile(f.name);
        QByteArray bytes;
        // A file that is absent, or that readExisting could not read (already reported), is
        // skipped, and its loader does not run, so m_local keeps its defaults for it.
        if (!QFileInfo::exists(path) || !readExisting(path, bytes))
            continue;
        checkLines(path, bytes, f.isTextLine);
        // The loader is handed the desk's paths, not these bytes.
        const kz::FileResult loaded = f.load(m_local, m_desk.paths);
        addLoadResult(loaded);
        // usedLines is asked only after a successful load, because the counts it returns come from
        // what was just loaded into m_local.
        if (loaded && f.usedLines)
            checkUnreadLines(path, bytes, f.usedLines(m_local));
        // Layout values are checked only once parametr.dat has loaded into m_local.
        if (loaded && f.name == QLatin1String("parametr.dat"))
            checkLayout(path);
    }
    // The board appends person.dat to the folder as it stands: without a separator at its end
    // it looks for a file beside the folder instead of in it.
    if (!m_local.dataFolder.isEmpty() && !endsWithSeparator(m_local.dataFolder))
        add(m_desk.paths.localFile(QStringLiteral("pathfile.dat")), Problem::Where::Line, 1,
            QStringLiteral("フォルダ「%1」の末尾に \\ がないため、person.dat が「%1person.dat」として探されます")
                .arg(m_local.dataFolder));
}

void DeskCheck::checkLayout(const QString &path)
{
    // The board lays itself out with its defaults instead of values it cannot use.
    const auto &settings = kz::layoutSettings();
    // Setting i is reported on line i + 1 of parametr.dat.
    for (int i = 0; i < kz::kLayoutSettingCount; ++i) {
        const kz::LayoutSetting &setting = settings[i];
        const double value = setting.value(m_local);
        if (!setting.usable(value))
            add(path, Problem::Where::Line, i + 1,
                QStringLiteral("%1 の値 %2 は使えないため、盤は %3 で表示します")
                    .arg(QString::fromUtf16(setting.caption), kz::numberText(value),
                         kz::numberText(setting.instead)));
    }
}

void DeskCheck::checkPersonFile()
{
    const QString folder = m_desk.sharedFolder();
    const QString path = m_desk.sharedFile(QStringLiteral("person.dat"));
    // Without the folder nothing else about person.dat can be checked; checkMemoFiles then also
    // finds nothing.
    if (!QFileInfo(folder).isDir()) {
        add(folder, Problem::Where::File, 0, QStringLiteral("共有フォルダが見つかりません"));
        return;
    }
    QByteArray bytes;
    // A replace that never finished (a desk that died or lost its lock half-way) leaves its new
    // content beside: nothing proves it newer than later saves, so it is named, never put back.
    for (const QString &left : kz::leftoverReplaces(path))
        add(left, Problem::Where::File, 0,
            QStringLiteral("書きかけのまま残った person.dat の書き換えです。person.dat に戻す前に中身を確かめて下さい。"
                           "person.dat があれば、次の保存で削除されます"));
    if (!QFileInfo::exists(path)) {
        add(path, Problem::Where::File, 0, QStringLiteral("名簿のファイルがありません"));
        return;
    }
    if (!readExisting(path, bytes))
        return;
    checkLines(path, bytes, [](int line) { return line >= 2; });
    // The loader is pointed at the desk's data folder (from --folder or pathfile.dat), the same
    // folder sharedFile used for path.
    m_persons.dataFolder = m_desk.state.dataFolder;
    const kz::FileResult loaded = kz::loadPersons(m_persons, m_desk.paths);
    addLoadResult(loaded);
    m_personsLoaded = loaded.ok;
    if (!m_personsLoaded)
        return;
    checkUnreadLines(path, bytes, 1 + 2 * int(m_persons.personCount));
    // A count below zero reads no persons, as in place.dat and denmoto.dat; a fault all the same.
    kz::LineReader countLine(bytes);
    // The raw first line is read again because the loaded personCount cannot show a negative
    // count; per the comment above, such a count reads no persons.
    if (qint16 stated = 0; countLine.readInteger(stated) && stated < 0)
        add(path, Problem::Where::Line, 1,
            QStringLiteral("人数 %1 が負の数のため、名簿は空として読まれます").arg(stated));

    // Empty names go into the set too, so a second empty name is reported both as empty and as a
    // duplicate.
    QSet<QString> seen;
    for (int i = 0; i < m_persons.personCount; ++i) {
        const QString &name = m_persons.personNames[size_t(i)];
        const int line = 2 + 2 * i;
        if (name.isEmpty())
            add(path, Problem::Where::Line, line,
                QStringLiteral("名前が空です: 盤には名前のない欄が出て、伝言ファイルは「.mem」になります"));
        else if (const QString why = kz::memoNameFault(name); !why.isEmpty())
            add(path, Problem::Where::Line, line, why);
        if (seen.contains(name))
            add(path, Problem::Where::Line, line,
                QStringLiteral("「%1」が二人います: 伝言ファイルを共有し、後の人の行き先は変えられません")
                    .arg(name));
        seen.insert(name);
    }
}

void DeskCheck::checkUserName()
{
    // The desk reads the memo file of its user's name exactly as written: a name that is not on
    // the board, even one that differs only by blanks at its end, means the memos taken for this
    // user are never shown.
    const QString &name = m_local.userName;
    // With no user name there is nothing to compare; with person.dat unloaded there is no list to
    // compare against.
    if (name.isEmpty() || !m_personsLoaded)
        return;
    const QString path = m_desk.paths.localFile(QStringLiteral("parametr.dat"));
    // near is negative when findPerson finds no one. A match there that isOnBoard's exact
    // comparison rejects is reported as a trailing-blank difference. The else-if chain reports at
    // most one fault for the name.
    const int near = findPerson(m_persons, name);
    if (near >= 0 && !isOnBoard(name))
        add(path, Problem::Where::Line, 6,
            QStringLiteral("あなたの名前「%1」は名簿の「%2」と末尾の空白が違うため、その人の伝言が表示されません")
                .arg(name, m_persons.personNames[size_t(near)]));
    else if (const QString why = kz::memoNameFault(name); !why.isEmpty())
        add(path, Problem::Where::Line, 6, why);
    else if (near < 0)
        add(path, Problem::Where::Line, 6,
            QStringLiteral("あなたの名前「%1」が名簿 (person.dat) にありません").arg(name));
}

bool DeskCheck::isOnBoard(const QString &name) const
{
    const auto begin = m_persons.personNames.cbegin();
    // The count is clamped to 0 … kListCapacity, so a negative or oversized count never reads past
    // personNames.
    const auto end = begin + std::clamp<int>(m_persons.personCount, 0, kz::kListCapacity);
    return std::find(begin, end, name) != end;
}

void DeskCheck::checkMemoFiles()
{
    // A missing folder was already reported by checkPersonFile, so it is skipped here without a
    // second problem.
    const QDir folder(m_desk.sharedFolder());
    if (!folder.exists())
        return;
    // Hidden files are included, and the list is sorted by name, so the output order does not
    // depend on the directory listing.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.mem")},
                                                     QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        // Chopping 4 characters removes ".mem", leaving the name the board would add it to.
        const QString owner = info.fileName().chopped(4);
        // Ownership is judged only against a loaded list; the file's contents are checked either
        // way.
        if (m_personsLoaded && !isOnBoard(owner))
            add(info.filePath(), Problem::Where::File, 0,
                QStringLiteral("「%1」という人は名簿にいないため、この伝言は誰にも表示されません")
                    .arg(owner));
        checkMemoFile(info.filePath());
    }
}

void DeskCheck::checkMemoFile(const QString &path)
{
    QByteArray bytes;
    if (!readExisting(path, bytes))
        return;
    // A trailing partial record is reported once for the file; the remainder shown is the number
    // of bytes left over after the whole records.
    if (bytes.size() % kz::MemoRecord::kSize != 0)
        add(path, Problem::Where::File, 0,
            QStringLiteral("長さ %1 バイトが 300 の倍数ではありません: 最後の %2 バイトは途中で切れた記録です")
                .arg(bytes.size())
                .arg(bytes.size() % kz::MemoRecord::kSize));
    kz::forEachRecord(bytes, [&](qint32 n, const char *data) {
        const kz::MemoRecord r = kz::MemoRecord::fromBytes(data);
        const auto fault = [&](const QString &reason) {
            add(path, Problem::Where::Record, int(n), reason);
        };
        // Each fault in a record is reported separately, numbered by the record number
        // forEachRecord passes.
        if (r.status != 0 && r.status != 1)
            fault(QStringLiteral("状態 %1 は未読 (1) でも削除済み (0) でもありません").arg(r.status));
        struct Code {
            QString what;
            qint16 value;
            qint16 highest;
        };
        // These upper limits are the ones memo send accepts for --kind, --contact and --request.
        const Code codes[] = {{QStringLiteral("種別"), r.kind, 3},
                              {QStringLiteral("連絡"), r.contact, 2},
                              {QStringLiteral("用件"), r.request, 3}};
        for (const Code &c : codes)
            if (c.value < 0 || c.value > c.highest)
                fault(QStringLiteral("%1の値 %2 が 0 から %3 の範囲にありません")
                          .arg(c.what)
                          .arg(c.value)
                          .arg(c.highest));
        const std::pair<QString, QString> texts[] = {
            {QStringLiteral("宛先"), r.recipient}, {QStringLiteral("日付"), r.dateText},
            {QStringLiteral("時刻"), r.timeText},  {QStringLiteral("受付者"), r.taker},
            {QStringLiteral("相手"), r.caller},    {QStringLiteral("伝言"), r.message},
        };
        for (const auto &[what, text] : texts)
            if (text.contains(kReplacement))
                fault(QStringLiteral("%1欄にコードページ 932 の文字として読めないバイトがあります")
                          .arg(what));
    });
}

} // namespace kz::ctl
