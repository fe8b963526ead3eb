// Paths as text, never looked up on the disk: a file's name, a folder's parent, a path as shown.
#pragma once

#include <QString>

namespace novenar::ui {

// The last part of `path`, after its last separator ("/", and "\" on Windows).
QString FileNameOf(const QString& path);

// The folder that holds `folder`, a full path in "/" form: "/a" for "/a/b", "/" for "/a",
// "C:/" for "C:/a"; "" (the computer, which lists the drives) for a root.
QString ParentOf(const QString& folder);

// `name` in `folder`, one "/" between them; `name` alone in the computer ("").
QString PathIn(const QString& folder, const QString& name);

// `path` as the system writes it: with backslashes on Windows.
QString AsShown(const QString& path);

// `path` in "/" form: backslashes as typed on Windows become "/".
QString InSlashForm(const QString& path);

}  // namespace novenar::ui
