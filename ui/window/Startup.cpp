// What the program sets up before its window.
#include "ui/window/Startup.h"

#include "ui/text/Language.h"
#include "files/disk/SizeLimit.h"

#include <QApplication>
#include <QSettings>

namespace novenar::ui {

namespace {

// Qt's file dialog keeps its folder, history and view between runs in settings of its own
// (QtProject.conf). Nothing but the user's puzzles is kept, so those settings are pointed
// below a file, where they can be neither read nor written. On Windows they would go to the
// registry: the Qt built for Windows has its file dialog keep none.
void KeepNoSettings()
{
#ifdef Q_OS_UNIX
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
#endif
}

}  // namespace

void PrepareApplication(QApplication& application)
{
    SpeakRussian(application);
    KeepNoSettings();
    files::LetWritesFailAtTheSizeLimit();
}

}  // namespace novenar::ui
