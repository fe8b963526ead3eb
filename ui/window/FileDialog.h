// File > Open's and File > Save as's dialogs as the window uses them: named, each with its own
// folders to choose from for the run, nothing kept on the disk.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace novenar::ui {

// SaveDlg or OpenDlg. On Windows the dialog is Windows' own (Explorer's); everywhere else,
// the offscreen platform of the tests included, it is the program's own (dialog::TChooser),
// made afresh each time.
class TFileDialog final : public QObject {
public:
    enum class TMode { Open, Save };

    TFileDialog(QObject* owner, const QString& name, TMode mode);

    TMode Mode() const { return DialogMode; }
    QString DefaultExt;  // added to a name typed without an extension

    // Runs the dialog modally over `parent`: the chosen file, or an empty string on cancel.
    // The name is the one typed, taken as it stands.
    QString Execute(QWidget* parent);

private:
    QString ExecuteOwn(QWidget* parent);
    QString ExecuteSystemsOwn(QWidget* parent);

    TMode DialogMode;
    QStringList Recent;  // the folders gone through, kept for the run only
};

}  // namespace novenar::ui
