// kazamiban-web — the board served to browsers and phones from next to the shared folder: one
// more desk, reading and writing the shared files as every board does.

#include "web/Commands.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kz::web::runCommand(args);
}
