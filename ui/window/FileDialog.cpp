// File > Open's and File > Save as's dialogs: the program's own, or on Windows Explorer's.
#include "ui/window/FileDialog.h"

#include "ui/dialog/Chooser.h"

#include <QFileDialog>
#include <QGuiApplication>

namespace novenar::ui {

TFileDialog::TFileDialog(QObject* owner, const QString& name, TMode mode) : QObject(owner), DialogMode(mode)
{
    setObjectName(name);
}

QString TFileDialog::Execute(QWidget* parent)
{
    // Windows users expect Explorer's dialog in every program. Elsewhere a desktop's own dialog
    // keeps a list of recent files, and Novenar writes nothing but the puzzles.
    return QGuiApplication::platformName() == QLatin1String("windows") ? ExecuteSystemsOwn(parent) : ExecuteOwn(parent);
}

QString TFileDialog::ExecuteOwn(QWidget* parent)
{
    dialog::TChooser chooser(DialogMode == TMode::Save ? dialog::TChooser::TMode::Save : dialog::TChooser::TMode::Open,
                             parent, Recent);
    chooser.setObjectName(objectName());  // the running dialog answers to the same name
    chooser.SetSuffix(DefaultExt);
    const bool accepted = chooser.exec() == QDialog::Accepted;
    Recent = chooser.Recent();
    return accepted ? chooser.Chosen() : QString();
}

QString TFileDialog::ExecuteSystemsOwn(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(objectName());
    dialog.setAcceptMode(DialogMode == TMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // a name that does not exist is the command's to report
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt gives Windows' dialog an empty title, which Wine shows as it is: Qt's own dialog's title.
    dialog.setWindowTitle(DialogMode == TMode::Save ? QFileDialog::tr("Save As") : QFileDialog::tr("Open"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace novenar::ui
