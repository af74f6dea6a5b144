#pragma once
// What kazamiban-web reads from a request itself: the path of an API call split into its route
// and numbers, and the JSON bodies of the calls. Everything else of HTTP is Boost.Beast's. Every
// request may be hostile: a body that is not the expected JSON object, a field of the wrong type,
// a number out of range, a path with anything unexpected, all become a refusal with a Japanese
// reason, never a crash.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kz::web {

enum class Route {
    NotFound,
    Login,       // POST /api/login
    Logout,      // POST /api/logout
    Board,       // GET /api/board
    Events,      // GET /api/events
    Presets,     // GET /api/presets
    Destination, // PUT /api/persons/{index}/destination
    Memos,       // GET, POST /api/memos
    MemoDelete,  // POST /api/memos/{record}/delete
    RestoreAll,  // POST /api/memos/restore-all
    Asset,       // GET of a file of the page
};

struct RoutedPath {
    Route route = Route::NotFound;
    qint32 number = -1; // the index or record named in the path
    QString asset;      // Route::Asset: the asset's name
};

// The route of a request target (query string ignored). A number in a path is plain decimal
// digits, at most nine of them, without sign or leading zero (an index 0 to 100, a record from 1).
RoutedPath routePath(const QByteArray &target);

// Whether the Content-Type header names JSON ("application/json", parameters allowed).
bool isJsonType(const QByteArray &contentType);

struct LoginBody {
    QString name;
    QString password;
};
struct DestinationBody {
    QString name;
    QString destination;
};
struct MemoBody {
    QString to;
    QString caller;
    qint16 kind = 0;
    qint16 contact = 0;
    qint16 request = 0;
    QString message;
};

// A body read, or why not (a Japanese reason for the answer's "error").
template <class T>
struct Parsed {
    std::optional<T> value;
    QString error;
};

Parsed<LoginBody> parseLogin(const QByteArray &body);
Parsed<DestinationBody> parseDestination(const QByteArray &body);
// kind 0-3, contact 0-2, request 0-3 (absent: 0); texts absent are empty.
Parsed<MemoBody> parseMemo(const QByteArray &body);

} // namespace kz::web
