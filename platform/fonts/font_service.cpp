/*
 * Turns font requests into loaded faces with fontconfig, keeping every cache behind one mutex:
 * faces by (file, index), answers by request key, and one fallback chain per request key built
 * from fontconfig's sorted list. Resolve matches the request's pattern and wraps the face with
 * synthetic bold and italic flags. FallbackFor resolves first, then walks the chain's fonts whose
 * charset covers the character, confirms each with the loaded face and remembers the answer per
 * character. Public methods take the mutex and then call the Locked helpers, which expect it to be
 * held. The constructor loads the system set-up first, then the shipped aliases, then any extra
 * file.
 */
#include "platform/fonts/font_service.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/fonts/font_error.h"
#include "platform/fonts/freetype_library.h"

namespace rs {

extern const char kShippedFontsConf[];  // fonts.conf, compiled in by CMake

namespace {

// Bounds of the caches of answers. Faces are one per installed (file, index) and stay; the
// answers are keyed by what templates ask for (any family name and size), so each cache is
// emptied when it is full and fills again with what is asked for from then on.
constexpr std::size_t kMaxResolved = 2048;
constexpr std::size_t kMaxChains = 256;
constexpr std::size_t kMaxFallbacksPerChain = 4096;

// One usable font of a chain: where to load it from, and the charset fontconfig reports, which is
// checked before the face is loaded.
struct FallbackEntry {
  std::string file;
  int index = 0;
  FcCharSet* charset = nullptr;  // owned by the chain's font set
};

// Fallback state for one request key. The sorted font set owns every entry's charset, so it is
// destroyed only together with the entries. Found holds the answer per character, including the
// characters no font covered.
struct FallbackChain {
  FcFontSet* set = nullptr;
  std::vector<FallbackEntry> entries;
  std::unordered_map<char32_t, ResolvedFont> found;
};

// Builds the pattern used for both matching and sorting. The size is 10 points when the request's
// size is zero or negative, and a language is added only when the charset names one. The config
// and default substitutions must run before FcFontMatch or FcFontSort so that aliases and defaults
// apply. The caller destroys the pattern.
FcPattern* RequestPattern(FcConfig* config, const FontRequest& request) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddDouble(pattern, FC_SIZE, request.size_points > 0 ? request.size_points : 10);
  FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  const char* language = LanguageOfCharset(request.charset);
  if (*language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

// Returns false when the font has no file and takes index 0 when it has no face index. The path is
// copied because it points into the pattern.
bool FileAndIndex(FcPattern* font, std::string& file, int& index) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return false;
  file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return true;
}

ResolvedFont WithStyle(std::shared_ptr<const FontFace> face, const FontRequest& request) {
  ResolvedFont font;
  // Bold is synthesised only when it is requested and the face is not bold.
  font.synthetic_bold = request.bold && !face->IsBold();
  // A face with a nonzero italic angle is already slanted, so it is not slanted again.
  font.synthetic_italic = request.italic && !face->IsItalic() && face->Metrics().italic_angle == 0;
  font.face = std::move(face);
  return font;
}

}  // namespace

struct FontService::Impl {
  std::mutex mutex;
  FcConfig* config = nullptr;
  std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
  // Never erased, so a face stays loaded until the service is destroyed and each (file, index)
  // yields one shared face.
  std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces;
  std::unordered_map<std::string, ResolvedFont> resolved;
  std::unordered_map<std::string, FallbackChain> chains;

  ~Impl() {
    // The chains hold raw fontconfig font sets, so each one is destroyed by hand.
    ClearChainsLocked();
    if (config) FcConfigDestroy(config);
  }

  std::shared_ptr<const FontFace> FaceLocked(const std::string& file, int index) {
    // operator[] inserts an empty slot. If FontFace's constructor throws, the slot stays empty and
    // the next call tries to load the file again.
    auto& slot = faces[{file, index}];
    if (!slot) slot = std::make_shared<const FontFace>(library, file, index);
    return slot;
  }

  void ClearChainsLocked() {
    for (auto& [key, chain] : chains) FcFontSetDestroy(chain.set);
    chains.clear();
  }

  FallbackChain& ChainLocked(const FontRequest& request) {
    std::string key = request.Key();
    if (auto it = chains.find(key); it != chains.end()) return it->second;
    // Clearing destroys every chain's font set and charsets, so a chain reference must not outlive
    // the next ChainLocked call.
    if (chains.size() >= kMaxChains) ClearChainsLocked();
    auto it = chains.try_emplace(std::move(key)).first;
    FcPattern* pattern = RequestPattern(config, request);
    FcResult result;
    // FcTrue trims fonts that add no characters beyond those sorted before them. A null set leaves
    // the chain empty but still cached, so FallbackFor then returns the primary face.
    it->second.set = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!it->second.set) return it->second;
    for (int i = 0; i < it->second.set->nfont; ++i) {
      FallbackEntry entry;
      FcPattern* font = it->second.set->fonts[i];
      // Fonts without a file or a charset are skipped.
      if (!FileAndIndex(font, entry.file, entry.index)) continue;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &entry.charset) != FcResultMatch) continue;
      it->second.entries.push_back(std::move(entry));
    }
    return it->second;
  }

  ResolvedFont ResolveLocked(const FontRequest& request) {
    std::string key = request.Key();
    if (auto it = resolved.find(key); it != resolved.end()) return it->second;
    FcPattern* pattern = RequestPattern(config, request);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    int index = 0;
    bool found = match && FileAndIndex(match, file, index);
    if (match) FcPatternDestroy(match);
    // A failed match and a match without a file both end here, after the match has been destroyed.
    if (!found) throw FontError("No installed font for family \"" + request.family + "\"");
    ResolvedFont font = WithStyle(FaceLocked(file, index), request);
    // When the cache is full it is emptied whole, not trimmed.
    if (resolved.size() >= kMaxResolved) resolved.clear();
    resolved.emplace(std::move(key), font);
    return font;
  }
};

FontService::FontService(const Options& options) : impl_(std::make_unique<Impl>()) {
  // Reads the system configuration and scans the installed fonts. The shipped aliases and the
  // optional extra file are then parsed into this same config, in that order.
  impl_->config = FcInitLoadConfigAndFonts();
  if (!impl_->config) throw FontError("fontconfig cannot load its configuration");
  if (!FcConfigParseAndLoadFromMemory(impl_->config,
                                      reinterpret_cast<const FcChar8*>(kShippedFontsConf), FcTrue)) {
    throw FontError("The shipped font aliases do not parse");
  }
  if (!options.extra_config_file.empty() &&
      !FcConfigParseAndLoad(impl_->config,
                            reinterpret_cast<const FcChar8*>(options.extra_config_file.c_str()), FcTrue)) {
    throw FontError("Cannot load font configuration " + options.extra_config_file);
  }
}

FontService::~FontService() = default;

FontService& FontService::Shared() {
  // A function-local static, so its initialisation is thread safe. A FontError from the
  // constructor reaches the caller, and the next call tries to build the service again.
  static FontService service;
  return service;
}

ResolvedFont FontService::Resolve(const FontRequest& request) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->ResolveLocked(request);
}

ResolvedFont FontService::FallbackFor(const FontRequest& request, char32_t c) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  ResolvedFont primary = impl_->ResolveLocked(request);
  // Tested before the chain is built, so text the requested face covers never makes fontconfig
  // sort fonts.
  if (primary.face->HasChar(c)) return primary;
  FallbackChain& chain = impl_->ChainLocked(request);
  // Answers are cached per character, including misses, which hold the primary face.
  if (auto it = chain.found.find(c); it != chain.found.end()) return it->second;
  ResolvedFont font = primary;
  for (const FallbackEntry& entry : chain.entries) {
    if (!FcCharSetHasChar(entry.charset, c)) continue;
    auto face = impl_->FaceLocked(entry.file, entry.index);
    // A face whose own character map disagrees with fontconfig's charset is passed over.
    if (!face->HasChar(c)) continue;
    font = WithStyle(std::move(face), request);
    break;
  }
  // When the map is full it is emptied whole.
  if (chain.found.size() >= kMaxFallbacksPerChain) chain.found.clear();
  chain.found.emplace(c, font);
  return font;
}

std::shared_ptr<const FontFace> FontService::Face(const std::string& path, int index) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->FaceLocked(path, index);
}

}  // namespace rs
