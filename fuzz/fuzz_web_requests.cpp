// What kazamiban-web reads from a request itself, fed any bytes: a request target becomes a route
// whose numbers are in range and whose file names are only the page's own; a login, destination
// or memo body becomes its fields or a Japanese reason, never both, never neither; the memo codes
// stay within what a record holds. The first byte chooses what the rest is.
#include "web/ApiRequests.h"

#include <cstdlib>

namespace {

template <class T>
void checkParsed(const kz::web::Parsed<T> &p)
{
    if (p.value.has_value() == p.error.isEmpty())
        return;
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    using kz::web::Route;
    switch (data[0] % 5) {
    case 0: {
        const kz::web::RoutedPath r = kz::web::routePath(bytes);
        if (r.route == Route::Destination && (r.number < 0 || r.number > 999999999))
            std::abort();
        if (r.route == Route::MemoDelete && r.number < 1)
            std::abort();
        if (r.route == Route::Asset && (r.asset.contains(QLatin1Char('/')) || r.asset.contains(QLatin1String(".."))))
            std::abort();
        if (r.route != Route::NotFound && r.route != Route::Asset && !bytes.startsWith("/api/"))
            std::abort();
        break;
    }
    case 1:
        checkParsed(kz::web::parseLogin(bytes));
        break;
    case 2:
        checkParsed(kz::web::parseDestination(bytes));
        break;
    case 3: {
        const auto p = kz::web::parseMemo(bytes);
        checkParsed(p);
        if (p.value && (p.value->kind < 0 || p.value->kind > 3 || p.value->contact < 0 || p.value->contact > 2 ||
                        p.value->request < 0 || p.value->request > 3))
            std::abort();
        break;
    }
    default:
        (void)kz::web::isJsonType(bytes);
        break;
    }
    return 0;
}
