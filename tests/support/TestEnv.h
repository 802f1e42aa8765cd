#pragma once
// Test environment shared by every test program: each test gets a fresh, empty data folder
// (PRAVLEN_HOME), scripted prompts with an empty record, the system clock and no setting
// overrides.
#include <QByteArray>
#include <QList>
#include <QString>

namespace testenv {

// The data folder of the running test.
QString Home();
// A path inside it.
QString Path(const QString& name);
// The lines of today's log `name` ("AppError") in the data folder.
QList<QByteArray> LogLines(const QString& name);
// The shipped template database beside the test program, as the build puts it beside the
// client (made once, under a name of this process, and renamed into place).
void EnsureShippedTemplate();
// Programs and libraries of this build the fixtures run or load (the fake phone-box driver,
// the stand-in, the demo settings tool).
const char* FakeUBoxFull();
QString StandinProgram();
QString DemoSettingsProgram();
// Installs the listener that gives every test its own state. Called by the test mains.
void Install();

}  // namespace testenv
