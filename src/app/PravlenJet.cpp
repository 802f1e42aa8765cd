// PravlenJet: reads a Jet file for the client in a process of its own.
#include "foundation/jet/JetProcess.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return jet::RunHelper(argc, argv);
}
