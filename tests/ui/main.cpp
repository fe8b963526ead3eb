// gtest entry for the window tests: one QApplication for the whole run, in Russian as the
// program is, offscreen by default.
#include "ui/window/Startup.h"

#include <QApplication>

#include <gtest/gtest.h>

static QtMessageHandler DefaultHandler = nullptr;

// The offscreen platform says what it cannot do at every pop-up; that is not news.
static void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        DefaultHandler(type, context, message);
}

int main(int argc, char** argv)
{
    DefaultHandler = qInstallMessageHandler(QuietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    novenar::ui::PrepareApplication(application);  // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
