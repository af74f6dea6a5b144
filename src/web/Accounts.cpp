/*
 * Keeps the account file of the state folder: password hashes in libsodium's Argon2id string form,
 * and tokens and session ids stored only as BLAKE2b digests of their 64-hex-digit secrets. Every
 * change goes through change(), which takes the folder's lock file, loads the whole file, lets a
 * lambda edit the Data, writes it back with QSaveFile and then replaces the in-memory cache.
 * Server lookups take m_mutex and call refresh(), which reloads the cache only when the file's
 * modification time or size differs from the last one seen. sessionAccount reads under the mutex
 * first and calls change() only after releasing it, and only when the last use is an hour old or
 * more.
 */
#include "web/Accounts.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace kz::web {

namespace {

// Whole seconds since the Unix epoch: the unit of Session::lastUsed, kSessionSeconds and
// kTouchSeconds.
qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// A session's last use is written out when it is older than this.
constexpr qint64 kTouchSeconds = 60 * 60;

// Lower-case hex, two digits per byte: 32 bytes give the 64 characters that sessionAccount and
// tokenAccount check for.
QString hex(const unsigned char *data, size_t size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).toHex());
}

// A hash of the right form that no password has: login with an unknown name costs the same.
const QString &dummyHash()
{
    // Built once, on first use, from a fresh random secret, so the first call pays for one extra
    // hashPassword; function-local static initialisation is thread-safe in C++.
    static const QString hash = hashPassword(newSecret());
    return hash;
}

} // namespace

// sodium_init returns 0 on first success and 1 when already initialised, both accepted; only -1
// means failure.
bool initCrypto() { return sodium_init() >= 0; }

QString hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES is the fixed size of the NUL-terminated encoded string, which carries
    // salt and limits itself, so no separate salt is stored.
    char out[crypto_pwhash_STRBYTES];
    // A nonzero return means the memory limit could not be had; the empty result lets the user add
    // command report it.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The encoded form is ASCII, so Latin-1 turns it back into the same bytes in verifyPassword.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    // An empty hash is what passwordHash returns for an unknown name; verifying against dummyHash
    // spends the same Argon2id work, so the answer's timing does not tell whether the account
    // exists.
    if (hash.isEmpty()) {
        const QByteArray dummy = dummyHash().toLatin1();
        // The dummy's password is a secret nobody knows: whatever it says, the answer is no.
        if (crypto_pwhash_str_verify(dummy.constData(), utf8.constData(), quint64(utf8.size())) != 0)
            return false;
        return false;
    }
    const QByteArray stored = hash.toLatin1();
    // The stored string holds its own salt and limits, which libsodium reads back to redo the
    // hash.
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString newSecret()
{
    unsigned char bytes[32];
    // Fills from the system's cryptographic random source; 32 bytes are 256 bits, shown as 64 hex
    // digits.
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

QString secretHash(const QString &secret)
{
    // The secret's hex text, not its raw bytes, is hashed, so lookups must pass the same
    // 64-character string the client holds.
    const QByteArray utf8 = secret.toUtf8();
    unsigned char out[32];
    // Unkeyed 32-byte BLAKE2b (null key, length 0): deterministic, so the same secret always finds
    // the same map key.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(utf8.constData()),
                       quint64(utf8.size()), nullptr, 0);
    return hex(out, sizeof out);
}

Accounts::Accounts(QString stateDir) : m_dir(std::move(stateDir)) {}

QString Accounts::filePath() const { return QDir(m_dir).filePath(QStringLiteral("accounts.json")); }

bool Accounts::load(Data &data, QString &error) const
{
    // Cleared first, so a missing file yields empty maps and true, as on a first run with no
    // accounts yet.
    data = {};
    QFile file(filePath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 を読めません: %2").arg(filePath(), file.errorString());
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Anything but a top-level object, an empty or malformed file included, counts as damaged.
    if (!doc.isObject()) {
        error = QStringLiteral("%1 が壊れています").arg(filePath());
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonObject accounts = root.value(QLatin1String("accounts")).toObject();
    // Missing or wrongly typed members read as empty objects, arrays or strings instead of
    // failing; an account without a password string gets an empty hash, which verifyPassword
    // treats like an unknown name.
    for (auto it = accounts.begin(); it != accounts.end(); ++it)
        data.passwords[it.key()] = it.value().toObject().value(QLatin1String("password")).toString();
    for (const QJsonValue v : root.value(QLatin1String("tokens")).toArray()) {
        const QJsonObject t = v.toObject();
        // A later entry with the same hash overwrites an earlier one.
        data.tokens[t.value(QLatin1String("hash")).toString()] = t.value(QLatin1String("account")).toString();
    }
    for (const QJsonValue v : root.value(QLatin1String("sessions")).toArray()) {
        const QJsonObject s = v.toObject();
        // lastUsed comes back from a JSON double; whole seconds of this size survive the round
        // trip exactly.
        data.sessions[s.value(QLatin1String("hash")).toString()] = {
            s.value(QLatin1String("account")).toString(),
            qint64(s.value(QLatin1String("lastUsed")).toDouble())};
    }
    return true;
}

bool Accounts::save(const Data &data, QString &error) const
{
    QJsonObject accounts;
    for (const auto &[name, hash] : data.passwords)
        accounts.insert(name, QJsonObject{{QStringLiteral("password"), hash}});
    QJsonArray tokens;
    for (const auto &[hash, account] : data.tokens)
        tokens.append(QJsonObject{{QStringLiteral("hash"), hash}, {QStringLiteral("account"), account}});
    QJsonArray sessions;
    // One clock reading for the whole pass, so every session is judged against the same moment.
    const qint64 t = now();
    for (const auto &[hash, s] : data.sessions)
        if (t - s.lastUsed < kSessionSeconds) // expired sessions are dropped as the file is written
            sessions.append(QJsonObject{{QStringLiteral("hash"), hash},
                                        {QStringLiteral("account"), s.account},
                                        {QStringLiteral("lastUsed"), double(s.lastUsed)}});
    const QJsonObject root{{QStringLiteral("accounts"), accounts},
                           {QStringLiteral("tokens"), tokens},
                           {QStringLiteral("sessions"), sessions}};
    // QSaveFile writes to a temporary file and renames it over accounts.json only on commit, so a
    // reader never sees half a file and a failed write leaves the old one in place.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 に書けません: %2").arg(filePath(), file.errorString());
        return false;
    }
    // Set before any content is written, so the new file is owner-only from the start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        error = QStringLiteral("%1 に書けません: %2").arg(filePath(), file.errorString());
        return false;
    }
    return true;
}

template <class Change>
bool Accounts::change(QString &error, Change &&apply)
{
    // mkpath also succeeds when the folder already exists; the folder is then narrowed to
    // owner-only access.
    if (!QDir().mkpath(m_dir)) {
        error = QStringLiteral("状態フォルダ %1 を作れません").arg(m_dir);
        return false;
    }
    QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The lock is a file in the state folder, so it is shared with other processes using the same
    // folder, such as user and token commands run beside a server; it is released when lock leaves
    // scope on any return.
    QLockFile lock(QDir(m_dir).filePath(QStringLiteral("accounts.lock")));
    // Waits at most 10000 ms for another holder before giving up.
    if (!lock.tryLock(10000)) {
        error = QStringLiteral("%1 が使用中です").arg(filePath());
        return false;
    }
    // Loading afresh under the lock applies the change to the file as it is now, not to a cache
    // another process may have outdated; when load, apply or save fails, the cache stays as it
    // was.
    Data data;
    if (!load(data, error))
        return false;
    if (!apply(data, error))
        return false;
    if (!save(data, error))
        return false;
    // Only the cache swap happens under m_mutex; recording the stamp and size of the file just
    // written keeps the next refresh() from reloading it.
    std::lock_guard guard(m_mutex);
    m_cache = std::move(data);
    const QFileInfo info(filePath());
    m_cachedStamp = info.lastModified();
    m_cachedSize = info.size();
    return true;
}

void Accounts::refresh()
{
    // Called with m_mutex held.
    const QFileInfo info(filePath());
    // A missing file records a null stamp and size -1, the members' initial values, so a new
    // object with no file never tries to load.
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // Time and size together: a rewrite within the timestamp's resolution is still noticed when
    // the size differs.
    if (stamp == m_cachedStamp && size == m_cachedSize)
        return;
    Data data;
    QString error;
    if (!load(data, error))
        return; // keep what was known; the file is being replaced or was damaged by hand
    m_cache = std::move(data);
    m_cachedStamp = stamp;
    m_cachedSize = size;
}

bool Accounts::addUser(const QString &name, const QString &hash, QString &error)
{
    return change(error, [&](Data &d, QString &) {
        // Assignment replaces the hash of an existing name, so adding a user again resets the
        // password and keeps its tokens and sessions.
        d.passwords[name] = hash;
        return true;
    });
}

bool Accounts::removeUser(const QString &name, QString &error)
{
    return change(error, [&](Data &d, QString &e) {
        // erase returns 0 or 1 for a map; tokens and sessions are removed only when the account
        // existed.
        if (d.passwords.erase(name) == 0) {
            e = QStringLiteral("「%1」というアカウントはありません").arg(name);
            return false;
        }
        std::erase_if(d.tokens, [&](const auto &t) { return t.second == name; });
        std::erase_if(d.sessions, [&](const auto &s) { return s.second.account == name; });
        return true;
    });
}

// Reads the file directly, without lock or cache; names come out in the map's sorted order, and a
// load failure gives an empty list with error set.
QStringList Accounts::users(QString &error)
{
    Data d;
    QStringList names;
    if (!load(d, error))
        return names;
    for (const auto &[name, hash] : d.passwords)
        names << name;
    return names;
}

std::optional<QString> Accounts::addToken(const QString &name, QString &error)
{
    // Made before the change and only its hash enters the file; the plain token is returned once
    // and cannot be recovered from accounts.json.
    const QString token = newSecret();
    if (!change(error, [&](Data &d, QString &e) {
            if (!d.passwords.contains(name)) {
                e = QStringLiteral("「%1」というアカウントはありません").arg(name);
                return false;
            }
            d.tokens[secretHash(token)] = name;
            return true;
        }))
        return std::nullopt;
    return token;
}

int Accounts::revokeSessions(const QString &name, QString &error)
{
    int count = 0;
    if (!change(error, [&](Data &d, QString &) {
            // erase_if returns the number removed, which is what the sessions command reports.
            count = int(std::erase_if(d.sessions, [&](const auto &s) { return s.second.account == name; }));
            return true;
        }))
        return -1;
    return count;
}

QString Accounts::passwordHash(const QString &name)
{
    std::lock_guard guard(m_mutex);
    // Picks up a password changed or an account removed by another process before answering.
    refresh();
    const auto it = m_cache.passwords.find(name);
    return it == m_cache.passwords.end() ? QString() : it->second;
}

std::optional<QString> Accounts::startSession(const QString &name, QString &error)
{
    // The name is not checked against the accounts here; sessionAccount later refuses a session
    // whose account is missing.
    const QString id = newSecret();
    if (!change(error, [&](Data &d, QString &) {
            d.sessions[secretHash(id)] = {name, now()};
            return true;
        }))
        return std::nullopt;
    return id;
}

void Accounts::endSession(const QString &sessionId)
{
    QString error;
    const QString hash = secretHash(sessionId);
    // Result and error are ignored: ending an unknown or already expired session is not reported.
    change(error, [&](Data &d, QString &) {
        d.sessions.erase(hash);
        return true;
    });
}

std::optional<QString> Accounts::sessionAccount(const QString &sessionId)
{
    // A string of any other length cannot be a newSecret() value and is refused before hashing or
    // locking.
    if (sessionId.size() != 64)
        return std::nullopt;
    const QString hash = secretHash(sessionId);
    // Read before locking, so the expiry check and a renewed lastUsed use the same value.
    const qint64 t = now();
    QString account;
    {
        std::lock_guard guard(m_mutex);
        refresh();
        const auto it = m_cache.sessions.find(hash);
        // Refused when there is no such hash, when the last use was kSessionSeconds (30 days) ago
        // or more, or when the account has been removed.
        if (it == m_cache.sessions.end() || t - it->second.lastUsed >= kSessionSeconds ||
            !m_cache.passwords.contains(it->second.account))
            return std::nullopt;
        account = it->second.account;
        // Example: used 20 minutes ago (1200 < 3600) returns from the cache with no write; used 2
        // hours ago falls through to store t as the new last use.
        if (t - it->second.lastUsed < kTouchSeconds)
            return account;
    }
    QString error;
    // Runs after the block's lock_guard is released, since change() locks m_mutex itself and
    // std::mutex is not recursive; the session is found again in the freshly loaded data, and if
    // it is gone by then nothing is renewed.
    change(error, [&](Data &d, QString &) {
        if (const auto it = d.sessions.find(hash); it != d.sessions.end())
            it->second.lastUsed = t;
        return true;
    });
    return account;
}

std::optional<QString> Accounts::tokenAccount(const QString &token)
{
    // Tokens carry no time: one is valid while its hash is present and its account exists.
    if (token.size() != 64)
        return std::nullopt;
    const QString hash = secretHash(token);
    std::lock_guard guard(m_mutex);
    refresh();
    const auto it = m_cache.tokens.find(hash);
    if (it == m_cache.tokens.end() || !m_cache.passwords.contains(it->second))
        return std::nullopt;
    return it->second;
}

} // namespace kz::web
