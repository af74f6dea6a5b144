/*
 * Turns request targets and bodies into routes and typed structs. routePath cuts the query, maps
 * "/" and known asset names to Route::Asset, and otherwise matches /api/ paths by their number of
 * segments, reading numeric segments through pathNumber. The body parsers share object(), text()
 * and code(), stop at the first bad field and leave a Japanese reason in Parsed::error with value
 * unset.
 */
#include "web/ApiRequests.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

namespace kz::web {

namespace {

// A path number: 1 to 9 decimal digits, no sign, no leading zero (but "0" itself).
std::optional<qint32> pathNumber(const QByteArray &segment)
{
    // Nine digits at most keep the value below 10^9, inside qint32, so the loop cannot overflow:
    // "999999999" passes, "1000000000" is refused by length.
    if (segment.isEmpty() || segment.size() > 9)
        return std::nullopt;
    // One spelling per number: "07" is refused, "0" passes.
    if (segment.size() > 1 && segment.at(0) == '0')
        return std::nullopt;
    qint32 value = 0;
    for (const char c : segment) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The page's own files, served by name from the root.
bool isAssetName(const QByteArray &name)
{
    // Only these six exact names; since the caller passes a single segment, no path with a slash
    // can name a file.
    static const char *const kAssets[] = {"index.html", "app.css", "app.js", "manifest.webmanifest",
                                          "icon.svg", "icon-256.png"};
    for (const char *a : kAssets)
        if (name == a)
            return true;
    return false;
}

std::optional<QJsonObject> object(const QByteArray &body, QString &error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON whose top level is an array, number or string is refused like malformed text.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("JSON のオブジェクトとして読めません");
        return std::nullopt;
    }
    return doc.object();
}

// A text field: absent is empty when optional; any other type is refused.
bool text(const QJsonObject &o, const char *key, bool required, QString &out, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent optional field leaves out at its default, empty; JSON null is not absent and is
    // refused.
    if (v.isUndefined() && !required)
        return true;
    if (!v.isString()) {
        error = QStringLiteral("「%1」は文字列で指定してください").arg(QLatin1String(key));
        return false;
    }
    out = v.toString();
    return true;
}

bool code(const QJsonObject &o, const char *key, int highest, qint16 &out, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent code keeps the struct's default of 0.
    if (v.isUndefined())
        return true;
    const double d = v.toDouble(-1);
    // isDouble refuses non-numbers before the -1 default matters; the int comparison refuses
    // fractions, so 2.5 fails and 2.0 becomes 2.
    if (!v.isDouble() || d < 0 || d > highest || d != double(int(d))) {
        error = QStringLiteral("「%1」は 0 から %2 の整数で指定してください").arg(QLatin1String(key)).arg(highest);
        return false;
    }
    out = qint16(d);
    return true;
}

} // namespace

RoutedPath routePath(const QByteArray &target)
{
    QByteArray path = target;
    // "/api/board?x=1" routes like "/api/board".
    if (const qsizetype q = path.indexOf('?'); q >= 0)
        path.truncate(q);
    RoutedPath r;
    if (path == "/") {
        r.route = Route::Asset;
        r.asset = QStringLiteral("index.html");
        return r;
    }
    // Any target not starting with "/", an absolute URL for one, stays NotFound.
    if (!path.startsWith('/'))
        return r;
    // split keeps empty segments, so a trailing or doubled slash changes the count: "/api/board/"
    // has three parts and matches nothing.
    const QList<QByteArray> parts = path.mid(1).split('/');
    if (parts.size() == 1 && isAssetName(parts[0])) {
        r.route = Route::Asset;
        r.asset = QString::fromLatin1(parts[0]);
        return r;
    }
    if (parts.size() < 2 || parts[0] != "api")
        return r;
    if (parts.size() == 2) {
        static const std::pair<const char *, Route> kFixed[] = {
            {"login", Route::Login},   {"logout", Route::Logout},   {"board", Route::Board},
            {"events", Route::Events}, {"presets", Route::Presets}, {"memos", Route::Memos},
        };
        // A name not in the table leaves NotFound.
        for (const auto &[name, route] : kFixed)
            if (parts[1] == name)
                r.route = route;
        return r;
    }
    if (parts.size() == 3 && parts[1] == "memos" && parts[2] == "restore-all") {
        r.route = Route::RestoreAll;
        return r;
    }
    if (parts.size() == 4) {
        // Example: "/api/persons/5/destination" gives Destination with 5; "/api/memos/0/delete"
        // stays NotFound because records start at 1.
        const auto n = pathNumber(parts[2]);
        if (!n)
            return r;
        if (parts[1] == "persons" && parts[3] == "destination") {
            r.route = Route::Destination;
            r.number = *n;
        } else if (parts[1] == "memos" && parts[3] == "delete" && *n >= 1) {
            r.route = Route::MemoDelete;
            r.number = *n;
        }
    }
    return r;
}

bool isJsonType(const QByteArray &contentType)
{
    QByteArray type = contentType;
    if (const qsizetype semi = type.indexOf(';'); semi >= 0)
        type.truncate(semi);
    // Example: "Application/JSON; charset=utf-8" becomes "application/json" and passes.
    return type.trimmed().toLower() == "application/json";
}

Parsed<LoginBody> parseLogin(const QByteArray &body)
{
    Parsed<LoginBody> p;
    const auto o = object(body, p.error);
    if (!o)
        return p;
    LoginBody b;
    if (!text(*o, "name", true, b.name, p.error) || !text(*o, "password", true, b.password, p.error))
        return p;
    p.value = b;
    return p;
}

Parsed<DestinationBody> parseDestination(const QByteArray &body)
{
    Parsed<DestinationBody> p;
    const auto o = object(body, p.error);
    if (!o)
        return p;
    DestinationBody b;
    if (!text(*o, "name", true, b.name, p.error) ||
        !text(*o, "destination", true, b.destination, p.error))
        return p;
    p.value = b;
    return p;
}

Parsed<MemoBody> parseMemo(const QByteArray &body)
{
    Parsed<MemoBody> p;
    const auto o = object(body, p.error);
    if (!o)
        return p;
    MemoBody b;
    // || stops at the first failing field, so only its reason is kept.
    if (!text(*o, "to", true, b.to, p.error) || !text(*o, "caller", false, b.caller, p.error) ||
        !text(*o, "message", false, b.message, p.error) || !code(*o, "kind", 3, b.kind, p.error) ||
        !code(*o, "contact", 2, b.contact, p.error) || !code(*o, "request", 3, b.request, p.error))
        return p;
    p.value = b;
    return p;
}

} // namespace kz::web
