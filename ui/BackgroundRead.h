// Reads a puzzle file on a thread of its own, so that a long read never freezes the window.
#pragma once

#include "files/PuzzleFile.h"

#include <QString>

#include <optional>

class QWidget;

namespace novenar::ui {

// Reads the puzzle at `path` while the window keeps repainting. User input waits meanwhile;
// a read still running after half a second shows a modal progress dialog over `parent`.
// Empty when the user cancelled; throws IoError as the read does.
std::optional<files::Puzzle> ReadInBackground(QWidget* parent, const QString& path);

}  // namespace novenar::ui
