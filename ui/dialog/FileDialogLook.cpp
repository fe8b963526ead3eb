// Which file dialog each system gets, and how Qt's own is furnished.
#include "ui/dialog/FileDialogLook.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace novenar::ui {

bool UsesQtsOwnDialog()
{
    // Windows users expect Explorer's dialog in every program. Elsewhere a desktop's own dialog
    // keeps a list of recent files, and Novenar writes nothing but the puzzles.
    return QGuiApplication::platformName() != QLatin1String("windows");
}

bool ChooseTheDialog(QFileDialog& dialog)
{
    const bool qtsOwn = UsesQtsOwnDialog();
    dialog.setOption(QFileDialog::DontUseNativeDialog, qtsOwn);
    // Qt gives Windows' dialog an empty title, which Wine shows as it is: Qt's own dialog's title.
    if (!qtsOwn)
        dialog.setWindowTitle(dialog.acceptMode() == QFileDialog::AcceptSave ? QFileDialog::tr("Save As")
                                                                            : QFileDialog::tr("Open"));
    return qtsOwn;
}

QList<QUrl> UsualPlaces()
{
    QList<QUrl> places;
    for (const auto location : {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
                                QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        // A folder the user turned off is the home folder again.
        const QString folder = QStandardPaths::writableLocation(location);
        const QUrl place = QUrl::fromLocalFile(folder);
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !places.contains(place))
            places << place;
    }
    places << QUrl(QStringLiteral("file:"));  // the computer: its drives, or the root folder
    return places;
}

void FurnishQtsOwnDialog(QFileDialog& dialog)
{
    // The list with its columns, each as wide as what it shows: Qt sizes them for English words
    // ("mp3Folder"), which cut Russian types and dates.
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ShowPlaces(QFileDialog& dialog, const QList<QUrl>& places)
{
    dialog.setSidebarUrls(places);

    // Qt makes the side bar as wide as its first name only.
    auto* sideBar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sideBar && splitter && splitter->count() == 2) {
        int width = 0;
        for (int row = 0; row < sideBar->model()->rowCount(); ++row)
            width = std::max(width, sideBar->sizeHintForIndex(sideBar->model()->index(row, 0)).width());
        width += 2 * sideBar->frameWidth();
        splitter->setSizes({width, std::max(splitter->widget(1)->sizeHint().width(), dialog.width() - width)});
    }
}

}  // namespace novenar::ui
