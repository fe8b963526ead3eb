# The rules of ui/'s layout that the link lines alone cannot hold, read from the sources:
#  - nothing outside ui/jobs/ starts a thread;
#  - the dialog's window side (ui/dialog/, but for its disk/) makes no file call: it includes none
#    of the file classes, and no disk library of the program's;
#  - the libraries beneath the window (text, jobs, access, dialog) know nothing of the board;
#  - nothing reaches into Qt's own widgets by object name or by a signal's name.
#   cmake -DSOURCE=<the repository> -P Rules.cmake
cmake_minimum_required(VERSION 3.25)

set(broken "")

# Lines of `files` that match `regex`, each reported with `why`.
function(forbid why regex)
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" lines REGEX "${regex}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name "${SOURCE}" "${file}")
      string(STRIP "${line}" line)
      set(broken "${broken}\n  ${name}: ${why}: ${line}")
    endforeach()
  endforeach()
  set(broken "${broken}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE ui_sources "${SOURCE}/ui/*.h" "${SOURCE}/ui/*.cpp")
file(GLOB_RECURSE jobs_sources "${SOURCE}/ui/jobs/*.h" "${SOURCE}/ui/jobs/*.cpp")
file(GLOB_RECURSE looks_sources "${SOURCE}/ui/dialog/disk/*.h" "${SOURCE}/ui/dialog/disk/*.cpp")
file(GLOB dialog_window_side "${SOURCE}/ui/dialog/*.h" "${SOURCE}/ui/dialog/*.cpp")
file(GLOB_RECURSE beneath_the_window "${SOURCE}/ui/text/*" "${SOURCE}/ui/jobs/*" "${SOURCE}/ui/dialog/*")
file(GLOB access_library "${SOURCE}/ui/access/Announcer.*" "${SOURCE}/ui/access/KeyOrder.*")
list(APPEND beneath_the_window ${access_library})
list(FILTER beneath_the_window INCLUDE REGEX "\\.(h|cpp)$")

set(outside_jobs ${ui_sources})
list(REMOVE_ITEM outside_jobs ${jobs_sources})
forbid("a thread started outside the jobs library"
  "std::(j?thread|async)|QThread|QtConcurrent|#include <(thread|future)>" ${outside_jobs})

forbid("a file call on the window's side of the dialog"
  "#include <(QDir|QDirIterator|QFile|QFileInfo|QFileDevice|QFileDialog|QFileSystemModel|QFileSystemWatcher|QFileIconProvider|QMimeDatabase|QSettings|QStandardPaths|QStorageInfo|QTemporaryDir|QTemporaryFile|QSaveFile|QLockFile|fstream|filesystem|cstdio|unistd\\.h|fcntl\\.h|sys/stat\\.h)>|#include \"files/"
  ${dialog_window_side})

forbid("the board beneath the window" "#include \"board/|novenar::board|board::" ${beneath_the_window})

forbid("Qt's own parts found by name" "findChild[^(]*\\((QString(Literal)?|QLatin1String)\\(\"|SIGNAL\\(|SLOT\\(" ${ui_sources})

if(NOT looks_sources)
  set(broken "${broken}\n  ui/dialog/disk/ holds no looks: the rules read nothing")
endif()

if(broken)
  message(FATAL_ERROR "ui/ breaks its layout's rules:${broken}")
endif()
list(LENGTH ui_sources count)
message(STATUS "ui/'s layout keeps its rules (${count} files read)")
