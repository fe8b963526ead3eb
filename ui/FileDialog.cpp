// A file dialog whose window exists only while it runs.
#include "FileDialog.h"

namespace novenar::ui {

TFileDialog::TFileDialog(QObject* owner, const QString& name, QFileDialog::AcceptMode mode)
    : QObject(owner), AcceptMode(mode)
{
    setObjectName(name);
}

QString TFileDialog::Execute(QWidget* parent) const
{
    QFileDialog dialog(parent);
    dialog.setObjectName(objectName());  // so the running dialog answers to the same name
    dialog.setAcceptMode(AcceptMode);
    dialog.setFileMode(QFileDialog::AnyFile);  // a name that does not exist is the command's to report
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
    // Qt's own dialog everywhere, Windows too: the one the tests answer, with one set of rules
    // for the default extension and for overwriting.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace novenar::ui
