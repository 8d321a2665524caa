#pragma once
// The part of fontconfig the text engine asks, answered from the fonts bundled with the
// page (web/src/WebFonts.cpp): the browser has no system fonts to search.
#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char FcChar8;
typedef unsigned int FcChar32;
typedef int FcBool;
typedef struct BwFcPattern FcPattern;
typedef struct BwFcCharSet FcCharSet;
typedef enum { FcResultMatch, FcResultNoMatch } FcResult;
typedef enum { FcMatchPattern } FcMatchKind;

#define FC_FAMILY "family"
#define FC_CHARSET "charset"
#define FC_FILE "file"
#define FC_INDEX "index"

FcBool FcInit(void);
FcPattern* FcPatternCreate(void);
void FcPatternDestroy(FcPattern* p);
FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s);
FcBool FcPatternAddCharSet(FcPattern* p, const char* object, const FcCharSet* c);
FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s);
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i);
FcCharSet* FcCharSetCreate(void);
void FcCharSetDestroy(FcCharSet* c);
FcBool FcCharSetAddChar(FcCharSet* c, FcChar32 ucs4);
FcBool FcConfigSubstitute(void* config, FcPattern* p, FcMatchKind kind);
void FcDefaultSubstitute(FcPattern* p);
FcPattern* FcFontMatch(void* config, FcPattern* p, FcResult* result);

#ifdef __cplusplus
}
#endif
