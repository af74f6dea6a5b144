#pragma once
// The accounts of kazamiban-web and what proves them: one account per person of the board (the
// name is the identity, as for memos), its password as an Argon2id hash, personal API tokens and
// the sessions of logged-in browsers. All of it lives in one file of the state folder,
// accounts.json (owner read and write only), changed under the folder's lock by the server and by
// the user, token and sessions commands alike; the server reads it again when another process
// changed it, so a revoke takes effect at once. Tokens and session ids are 256 random bits, and
// only their BLAKE2b hashes are stored: the file gives no one a way in.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kz::web {

// Readies libsodium; false when it cannot be used (the program stops then).
bool initCrypto();

// An Argon2id hash of the password in libsodium's string form (interactive limits), or empty when
// the memory for it could not be had. Slow and memory-hungry by design: the server runs one at a
// time.
QString hashPassword(const QString &password);
// Whether the password matches the hash; an empty hash matches nothing but costs the same time.
bool verifyPassword(const QString &hash, const QString &password);

// A new 256-bit secret as 64 hex digits, and the form it is stored in.
QString newSecret();
QString secretHash(const QString &secret);

// How long a session lasts from its last use.
inline constexpr qint64 kSessionSeconds = 30LL * 24 * 60 * 60;

class Accounts {
public:
    explicit Accounts(QString stateDir);

    QString stateDir() const { return m_dir; }
    QString filePath() const;

    // Each change reads the file afresh under the lock, applies itself and writes the file whole;
    // false with error set when the file could not be read or written.
    bool addUser(const QString &name, const QString &hash, QString &error);
    // Removes the account with its tokens and sessions; false with error set when there is none.
    bool removeUser(const QString &name, QString &error);
    QStringList users(QString &error);
    std::optional<QString> addToken(const QString &name, QString &error);
    // Ends every session of the account; returns how many there were, or -1 on a fault.
    int revokeSessions(const QString &name, QString &error);

    // The server's side, on any thread.
    // The password hash of an account, empty when there is none.
    QString passwordHash(const QString &name);
    std::optional<QString> startSession(const QString &name, QString &error);
    void endSession(const QString &sessionId);
    // The account a session id or token stands for, when it is valid; a session's last use is
    // renewed (written out at most once an hour, so a busy phone does not rewrite the file).
    std::optional<QString> sessionAccount(const QString &sessionId);
    std::optional<QString> tokenAccount(const QString &token);

private:
    struct Session {
        QString account;
        qint64 lastUsed = 0; // seconds since the epoch
    };
    struct Data {
        std::map<QString, QString> passwords;  // account -> hash
        std::map<QString, QString> tokens;     // token hash -> account
        std::map<QString, Session> sessions;   // session id hash -> session
    };
    bool load(Data &data, QString &error) const;
    bool save(const Data &data, QString &error) const;
    // Runs a change under the folder's lock on the file as it is now; the cache follows.
    template <class Change>
    bool change(QString &error, Change &&apply);
    // Reads the file again when it changed since the cache was filled.
    void refresh();

    QString m_dir;
    std::mutex m_mutex;
    Data m_cache;
    QDateTime m_cachedStamp;
    qint64 m_cachedSize = -1;
};

} // namespace kz::web
