// The errno values the program tells apart, where the C library lacks some
// (Windows' has no EDQUOT, ENOMEDIUM or EMEDIUMTYPE): numbers of their own,
// which the Windows host gives its own errors.
#pragma once

#include <cerrno>

#ifndef EDQUOT
#define EDQUOT 2001
#endif
#ifndef ENOMEDIUM
#define ENOMEDIUM 2002
#endif
#ifndef EMEDIUMTYPE
#define EMEDIUMTYPE 2003
#endif
