// A file dialog whose window exists only while it runs.
#include "FileDialog.h"

#include "FileDialogLook.h"

#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>

namespace novenar::ui {

namespace {

// Sizes and dates in the program's language: Qt's file list writes them in the system's.
class TFileListModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int SizeColumn = 1;
        constexpr int DateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QFileInfo info = files->fileInfo(mapToSource(index));
            if (index.column() == DateColumn)
                return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
            if (index.column() == SizeColumn && !info.isDir())
                return Size(info.size());
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static QString Size(qint64 bytes)
    {
        if (bytes < 1024)
            return QStringLiteral("%1 Б").arg(bytes);
        static const QString Units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                                        QStringLiteral("ТБ")};
        double value = static_cast<double>(bytes) / 1024;
        int unit = 0;
        for (; value >= 1024 && unit < 3; ++unit)
            value /= 1024;
        return QLocale().toString(value, 'f', 2) + u' ' + Units[unit];
    }
};

// Qt's dialog reads a double quote in the typed name as the start of a list of names, so
// a"b.txt would become b.txt, a file the user never chose (and saving never asks before
// replacing). Such a name is taken as typed; every other name is left to Qt.
class TTypedNameDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QString Chosen() const { return Typed.isEmpty() ? selectedFiles().value(0) : Typed; }

    void accept() override
    {
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit || !edit->text().contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        QString path = directory().absoluteFilePath(QDir::fromNativeSeparators(edit->text()));
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            return;
        }
        // The dialog's own rule: the extension is added to a name with no full stop in it.
        if (!defaultSuffix().isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
            path += u'.' + defaultSuffix();
        Typed = path;
        QDialog::accept();
    }

private:
    QString Typed;
};

}  // namespace

TFileDialog::TFileDialog(QObject* owner, const QString& name, QFileDialog::AcceptMode mode)
    : QObject(owner), AcceptMode(mode)
{
    setObjectName(name);
}

QString TFileDialog::Execute(QWidget* parent)
{
    TTypedNameDialog dialog(parent);
    dialog.setObjectName(objectName());  // so the running dialog answers to the same name
    dialog.setAcceptMode(AcceptMode);
    dialog.setFileMode(QFileDialog::AnyFile);  // a name that does not exist is the command's to report
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !ConfirmOverwrite);
    if (UseQtsOwnDialog(dialog)) {
        dialog.setProxyModel(new TFileListModel(&dialog));
        FurnishQtsOwnDialog(dialog);
    }
    dialog.setHistory(History);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    History = dialog.history();
    return accepted ? dialog.Chosen() : QString();
}

}  // namespace novenar::ui
