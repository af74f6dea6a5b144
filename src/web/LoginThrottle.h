#pragma once
// Slows logins down after failures, per account name and per client address, so that guessing a
// password from one phone or against one name takes years: the first few failures cost nothing,
// then each further try has to wait twice as long as the last (up to a quarter of an hour). A
// success clears the name's count; a day without failures forgets both.

#include <QString>

#include <map>
#include <mutex>

namespace kz::web {

class LoginThrottle {
public:
    struct Limits {
        int freeFailures = 5;
        qint64 maxWaitSeconds = 15 * 60;
    };
    LoginThrottle() = default;
    explicit LoginThrottle(Limits perName, Limits perAddress) : m_name(perName), m_address(perAddress) {}

    // Seconds until a login for this name from this address may be tried, 0 when now.
    qint64 waitSeconds(const QString &name, const QString &address, qint64 nowSeconds);
    void failed(const QString &name, const QString &address, qint64 nowSeconds);
    void succeeded(const QString &name);

private:
    struct Record {
        int failures = 0;
        qint64 last = 0;
    };
    using Table = std::map<QString, Record>;
    static qint64 wait(const Table &table, const QString &key, const Limits &limits, qint64 now);
    static void note(Table &table, const QString &key, qint64 now);

    Limits m_name;
    Limits m_address{20, 15 * 60}; // an office behind one address has many people typing
    Table m_names;
    Table m_addresses;
    std::mutex m_mutex;
};

} // namespace kz::web
