// Qt's strings as GoogleTest prints them in a failure: as text, not as arrays of code units.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& text : list) {
        PrintTo(text, os);
        *os << (&text == &list.constLast() ? "" : ", ");
    }
    *os << '}';
}
