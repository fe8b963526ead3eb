// What the program sets up before its window.
#include "ui/window/Startup.h"

#include "files/disk/SizeLimit.h"
#include "ui/text/Language.h"

#include <QApplication>
#include <QIcon>
#include <QWindow>

namespace novenar::ui {

namespace {

// Every icon shown is the program's own or the style's. Qt looks an icon theme up on the disk,
// the home folder's ~/.icons among its places, on the window's thread the first time any icon is
// asked of it (a message box's button, a file dialog's list): a home on a share that stopped
// answering held О программе there. The theme is looked for in the program's resources alone.
void KeepIconsOffTheDisk()
{
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setFallbackSearchPaths({});
}

// The X cursor library reads a pointer's picture from the cursor theme, which may be in the
// home folder (~/.icons), on the window's thread the first time the pointer takes that shape.
// The shapes the program's windows take are made now, while the disk is known to answer, and
// Qt keeps them for the run.
void LoadThePointers()
{
    QWindow window;
    window.create();
    for (const Qt::CursorShape shape : {Qt::ArrowCursor, Qt::IBeamCursor, Qt::BusyCursor, Qt::SplitHCursor,
                                        Qt::SizeFDiagCursor, Qt::SizeBDiagCursor})
        window.setCursor(shape);
}

}  // namespace

void PrepareApplication(QApplication& application)
{
    SpeakRussian(application);
    KeepIconsOffTheDisk();
    LoadThePointers();
    files::LetWritesFailAtTheSizeLimit();
}

}  // namespace novenar::ui
