/*
 * Asks fontconfig for its best match to regular Arial in TrueType format and accepts the answer
 * only if it really is TrueType, so the caller gets either a file path or an empty string.
 */
#include "shell/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

std::string find_ui_font_file() {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial:style=Regular"));
  if (!pattern) return result;
  FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &status)) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    // fontconfig always answers with something; only a TrueType file will do.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0)
      result = reinterpret_cast<const char*>(file);
    // The strings read above belong to the pattern, so the path is copied into `result` before
    // this.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}
