#pragma once
// The commands of kazamiban-web: serve, and the account commands an administrator runs next to
// it (user add/remove/list, token add, sessions revoke). Each returns the process's exit code.

#include <QStringList>

namespace kz::web {

int runCommand(const QStringList &args);

} // namespace kz::web
