// Novenar: a small sudoku window.
#include "MainUn.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    novenar::ui::PrepareApplication(application);
    novenar::ui::TMainForm MainForm;
    MainForm.show();
    return application.exec();
}
