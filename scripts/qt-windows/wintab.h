/* Stands in for the WinTab header that Debian's repack of the Qt source leaves out: Wine's
   LGPL wintab.h (copied beside this file as wine-wintab.h by scripts/windows.sh), with the
   macros it takes from Wine's own headers and the calling-convention name Qt expects. */
#ifndef NOVENAR_WINTAB_H
#define NOVENAR_WINTAB_H

#include <windows.h>

#ifndef API
#  define API WINAPI
#endif
#ifdef UNICODE
#  define WINELIB_NAME_AW(name) name##W
#  define DECL_WINELIB_TYPE_AW(type) typedef type##W type;
#else
#  define WINELIB_NAME_AW(name) name##A
#  define DECL_WINELIB_TYPE_AW(type) typedef type##A type;
#endif

#include "wine-wintab.h"

#endif
