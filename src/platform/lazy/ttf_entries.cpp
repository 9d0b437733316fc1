// SDL_ttf's entry points the text layout uses (lazy_library.h). It brings SDL along: the one
// copy in the process, the one sdl_entries.cpp reaches.
#include <SDL_ttf.h>

#include "platform/lazy/lazy_library.h"

ZK_LAZY_VOID(sdl2Ttf, TTF_CloseFont, (TTF_Font *font), (font))
ZK_LAZY_ENTRY(sdl2Ttf, int, TTF_FontLineSkip, (const TTF_Font *font), (font), 0)
ZK_LAZY_ENTRY(sdl2Ttf, int, TTF_Init, (), (), -1)
ZK_LAZY_ENTRY(sdl2Ttf, TTF_Font*, TTF_OpenFont, (const char *file, int ptsize), (file, ptsize), nullptr)
ZK_LAZY_VOID(sdl2Ttf, TTF_Quit, (), ())
ZK_LAZY_ENTRY(sdl2Ttf, SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font *font, const char *text, SDL_Color fg), (font, text, fg), nullptr)
ZK_LAZY_ENTRY(sdl2Ttf, int, TTF_SizeUTF8, (TTF_Font *font, const char *text, int *w, int *h), (font, text, w, h), -1)
ZK_LAZY_ENTRY(sdl2Ttf, int, TTF_WasInit, (), (), 0)
