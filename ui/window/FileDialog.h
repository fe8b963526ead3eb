// A file dialog as the window uses it: the folder and history kept for the run, nothing on disk.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

namespace novenar::ui {

// File > Open's or File > Save as's dialog. Qt's own dialog is made on first use, then kept for
// the whole run (see TQtFileDialog); Windows' own is made each time.
class TFileDialog final : public QObject {
public:
    TFileDialog(QObject* owner, const QString& name, QFileDialog::AcceptMode mode);

    QFileDialog::AcceptMode Mode() const { return AcceptMode; }
    QString DefaultExt;  // added to a name typed without an extension
    bool ConfirmOverwrite = false;

    // Runs the dialog modally over `parent`: the chosen file, or an empty string on cancel.
    // The name is the one typed, taken as it stands. The folder it opens in is looked at
    // first, beside the window's thread; one that does not answer within half a second gives
    // way to the home folder.
    QString Execute(QWidget* parent);

private:
    QString ExecuteQtsOwn(QWidget* parent);
    QString ExecuteSystemsOwn(QWidget* parent);

    QFileDialog::AcceptMode AcceptMode;
    QStringList History;  // the folders visited, kept for the run only
};

}  // namespace novenar::ui
