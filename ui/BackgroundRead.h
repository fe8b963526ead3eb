// Reads a puzzle file on a thread of its own, so that a long or stuck read never holds the window.
#pragma once

#include "files/PuzzleFile.h"

#include <QString>

#include <optional>

class QEventLoop;
class QWidget;

namespace novenar::ui {

class TBackgroundRead final {
public:
    // Reads the puzzle at `path` while the window keeps repainting and takes no input; a read
    // still running after half a second shows a progress dialog over `parent` that can cancel
    // it. Empty when cancelled, whatever the thread is doing then: it is left to end on its
    // own and its result is dropped. Throws IoError as the read does.
    std::optional<files::Puzzle> Run(QWidget* parent, const QString& path);

    // Cancels the read under way, as the dialog's Cancel does; nothing when none is.
    void Cancel();

private:
    QEventLoop* Waiting = nullptr;
    bool Cancelled = false;
};

}  // namespace novenar::ui
