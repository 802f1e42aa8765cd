// mktemplate <output> [password]: writes the template database "SMSData.dat" (base tables, the
// schema upgrade, encrypted with the local database password or the one given).
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    // Keep the build away from the user's data folder: a failing statement writes a log.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: mktemplate <output file> [password]\n");
        return 2;
    }
    const QString output = args[1];
    const QString password = args.size() == 3 ? args[2] : foundation::DefaultLocalDatabasePassword();
    QFile::remove(output);
    if (!foundation::CreateTemplateDatabase(output, password)) {
        std::fprintf(stderr, "mktemplate: could not write %s\n", qPrintable(output));
        return 1;
    }
    // Database files are made private; the template ships with the program and holds no
    // user's data, so every user of the installation may read it.
    QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    return 0;
}
