#include "TestEnv.h"
#include "platform/ui/DialogKeys.h"
#include "ui/ModalWatch.h"
#include "transfer/ReportExportSheet.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::InstallDialogKeys();   // as the client does
    transfer::RegisterReportExport();
    testing::InitGoogleTest(&argc, argv);
    testenv::Install();
    testui::InstallModalWatch();  // every modal box the tests meet is checked
    return RUN_ALL_TESTS();
}
