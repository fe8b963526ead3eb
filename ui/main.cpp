// Novenar: a small sudoku window.
#include "ui/window/MainUn.h"
#include "ui/window/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Docks and task bars match the window to its desktop entry by this name (Wayland's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(NOVENAR_APP_ID));
    novenar::ui::PrepareApplication(application);
    novenar::ui::TMainForm MainForm;
    MainForm.show();
    return application.exec();
}
