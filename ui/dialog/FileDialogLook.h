// Which file dialog each system gets, and how Qt's own is furnished.
#pragma once

#include <QList>
#include <QUrl>

class QFileDialog;

namespace novenar::ui {

// Windows' own dialog on the windows platform, Qt's everywhere else (Linux, and the offscreen
// platform of the tests).
bool UsesQtsOwnDialog();

// Windows' own dialog, or Qt's: set before anything else of the dialog. True when Qt's own.
// Runs after the accept mode is set.
bool ChooseTheDialog(QFileDialog& dialog);

// The side bar's places: the user's usual folders that are folders, then the computer. Reads
// the user's settings and asks the disk, so it runs where nobody waits for it.
QList<QUrl> UsualPlaces();

// Qt's own dialog: a detailed list whose columns are as wide as what they show. Runs after the
// dialog's model is set, which resets the columns.
void FurnishQtsOwnDialog(QFileDialog& dialog);

// Puts `places` in the side bar, as wide as their longest name. Qt looks each one up on the
// calling thread: they must have answered a look just before.
void ShowPlaces(QFileDialog& dialog, const QList<QUrl>& places);

}  // namespace novenar::ui
