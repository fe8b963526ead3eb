// Novenar: a small sudoku window.
#include "Language.h"
#include "MainUn.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    novenar::ui::SpeakRussian(application);
    novenar::ui::TMainForm MainForm;
    MainForm.show();
    return application.exec();
}
