// fontconfig's entry points the font lookup uses (lazy_library.h).
#include <fontconfig/fontconfig.h>

#include "platform/lazy/lazy_library.h"

// Defines one C function per line that forwards to fontconfig, loading the library at the first
// call made to it. The last argument is what callers get without it: null for objects, FcFalse for
// changes to a config or pattern, FcResultNoMatch for lookups. Output parameters such as *s, *b
// and *result are then left unwritten, so the return value must be checked first.
// FcStrCmpIgnoreCase answers -1 because 0 would mean equal names. The argument list in each line
// must repeat the parameters in the same order.
ZK_LAZY_ENTRY(fontconfig, FcBool, FcConfigBuildFonts, (FcConfig *config), (config), FcFalse)
ZK_LAZY_ENTRY(fontconfig, FcConfig*, FcConfigCreate, (), (), nullptr)
ZK_LAZY_VOID(fontconfig, FcConfigDestroy, (FcConfig *config), (config))
ZK_LAZY_ENTRY(fontconfig, FcBool, FcConfigParseAndLoad, (FcConfig *config, const FcChar8 *file, FcBool complain), (config, file, complain), FcFalse)
ZK_LAZY_ENTRY(fontconfig, FcBool, FcConfigSubstitute, (FcConfig *config, FcPattern *p, FcMatchKind kind), (config, p, kind), FcFalse)
ZK_LAZY_VOID(fontconfig, FcDefaultSubstitute, (FcPattern *pattern), (pattern))
ZK_LAZY_ENTRY(fontconfig, FcPattern*, FcFontMatch, (FcConfig *config, FcPattern *p, FcResult *result), (config, p, result), nullptr)
ZK_LAZY_ENTRY(fontconfig, FcConfig*, FcInitLoadConfigAndFonts, (), (), nullptr)
ZK_LAZY_ENTRY(fontconfig, FcBool, FcPatternAddBool, (FcPattern *p, const char *object, FcBool b), (p, object, b), FcFalse)
ZK_LAZY_ENTRY(fontconfig, FcBool, FcPatternAddInteger, (FcPattern *p, const char *object, int i), (p, object, i), FcFalse)
ZK_LAZY_ENTRY(fontconfig, FcBool, FcPatternAddString, (FcPattern *p, const char *object, const FcChar8 *s), (p, object, s), FcFalse)
ZK_LAZY_ENTRY(fontconfig, FcPattern*, FcPatternCreate, (), (), nullptr)
ZK_LAZY_VOID(fontconfig, FcPatternDestroy, (FcPattern *p), (p))
ZK_LAZY_ENTRY(fontconfig, FcResult, FcPatternGetBool, (const FcPattern *p, const char *object, int n, FcBool *b), (p, object, n, b), FcResultNoMatch)
ZK_LAZY_ENTRY(fontconfig, FcResult, FcPatternGetString, (const FcPattern *p, const char *object, int n, FcChar8 **s), (p, object, n, s), FcResultNoMatch)
ZK_LAZY_ENTRY(fontconfig, int, FcStrCmpIgnoreCase, (const FcChar8 *s1, const FcChar8 *s2), (s1, s2), -1)
