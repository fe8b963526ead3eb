// Which file dialog each system gets, and how Qt's own is furnished.
#pragma once

class QFileDialog;

namespace novenar::ui {

// Windows' own dialog on the windows platform, Qt's everywhere else (Linux, and the offscreen
// platform of the tests). True when Qt's own is used. Runs after the accept mode is set.
bool UseQtsOwnDialog(QFileDialog& dialog);

// Qt's own dialog: the user's usual folders in the side bar, columns as wide as what they show.
// Runs after the dialog's model is set, which resets the columns.
void FurnishQtsOwnDialog(QFileDialog& dialog);

}  // namespace novenar::ui
