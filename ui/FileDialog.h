// A file dialog as the window keeps it: settings that live for the run, a window only while it runs.
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

namespace novenar::ui {

// Building a QFileDialog costs more than the rest of the window together and leaves a
// folder-watching model running, so the dialog itself is made only when the user asks for it.
class TFileDialog final : public QObject {
public:
    TFileDialog(QObject* owner, const QString& name, QFileDialog::AcceptMode mode);

    QFileDialog::AcceptMode Mode() const { return AcceptMode; }
    QString DefaultExt;          // added to a name typed without an extension
    bool ConfirmOverwrite = false;

    // Runs the dialog modally over `parent`: the chosen file, or an empty string on cancel.
    // The name is the one typed, taken as it stands.
    QString Execute(QWidget* parent);

private:
    QFileDialog::AcceptMode AcceptMode;
    QStringList History;  // the folders visited, kept for the run only
};

}  // namespace novenar::ui
