// gtest entry for the window tests: one QApplication for the whole run, in Russian as the
// program is, offscreen by default.
#include "ui/window/Startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

static QtMessageHandler DefaultHandler = nullptr;

// The offscreen platform says what it cannot do at every pop-up; that is not news.
static void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        DefaultHandler(type, context, message);
}

// A dialog's look at the files' types may still run on its own thread as the last test ends,
// in Qt's MIME database, which the end of the process destroys under it. Such looks ask
// nothing of the disk and end at once: they are let end first. (The looks at the disk, which
// a stalled share may keep for good, are left as the program leaves them.)
static void WaitForTheLastTypeLooks()
{
#ifdef Q_OS_LINUX
    const auto running = [] {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly)) {
                const QByteArray name = comm.readAll().trimmed();
                if (name == "novenar-types" || name == "novenar-sort")
                    return true;
            }
        }
        return false;
    };
    const QDeadlineTimer deadline(2000);
    while (running() && !deadline.hasExpired())
        QThread::msleep(5);
#endif
}

int main(int argc, char** argv)
{
    DefaultHandler = qInstallMessageHandler(QuietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    novenar::ui::PrepareApplication(application);  // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    WaitForTheLastTypeLooks();
    return status;
}
