// One file dialog opened on a big folder, for bench/dialog.sh: the program's own or Qt's.
//   dialog_bench own|qt FOLDER ENTRIES
// Prints one line: the time from making the dialog until the folder's ENTRIES were listed
// (listed_ms), the longest the window's thread went without running its loop meanwhile and
// half a second after (pause_ms), and the peak of the memory the process took beyond what it
// had before the dialog (memory_kb).
#include "bench/Pulse.h"
#include "ui/dialog/Chooser.h"
#include "ui/dialog/FolderModel.h"
#include "ui/text/Language.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A field of /proc/self/status, in kB.
long long Status(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s own|qt FOLDER ENTRIES\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    novenar::ui::SpeakRussian(application);
    const bool own = qstrcmp(argv[1], "own") == 0;
    // Absolute, as Qt's file model names the folders it has loaded.
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const int entries = QByteArray(argv[3]).toInt();

    const long long before = Status("VmRSS:");
    long long listed = -1;
    QElapsedTimer clock;
    novenar::bench::Pulse pulse(2);
    const auto done = [&] {
        if (listed < 0) {
            listed = clock.elapsed();
            QTimer::singleShot(500, &application, &QApplication::quit);
        }
    };
    clock.start();
    std::unique_ptr<QDialog> dialog;
    if (own) {
        novenar::dialog::TChooser::LastFolder() = folder;
        auto* chooser = new novenar::dialog::TChooser(novenar::dialog::TChooser::TMode::Open, nullptr);
        dialog.reset(chooser);
        QObject::connect(chooser, &novenar::dialog::TChooser::FolderListed, [&, chooser] {
            if (chooser->Model()->rowCount() == entries)
                done();
        });
    } else {
        auto* qts = new QFileDialog(nullptr, {}, folder);
        dialog.reset(qts);
        qts->setOption(QFileDialog::DontUseNativeDialog);
        qts->setViewMode(QFileDialog::Detail);
        // Qt's dialog tells nothing of its list being full; its file model does, reached through
        // a proxy of the benchmark's own, which the dialog puts in front of that model.
        auto* proxy = new QIdentityProxyModel(qts);
        qts->setProxyModel(proxy);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        if (!files)
            return 1;
        QObject::connect(files, &QFileSystemModel::directoryLoaded, [&, files](const QString& loaded) {
            if (loaded == folder && files->rowCount(files->index(folder)) >= entries)
                done();
        });
    }
    dialog->show();
    QTimer::singleShot(600000, &application, [&] {
        std::fprintf(stderr, "not listed in ten minutes\n");
        application.exit(1);
    });
    const int status = application.exec();
    std::printf("listed_ms=%lld pause_ms=%lld memory_kb=%lld\n", listed, pulse.LongestMs(), Status("VmHWM:") - before);
    return status;
}
