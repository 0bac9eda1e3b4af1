#include "sys/TextEncoders.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace sys {
namespace {

// Releases an iconv descriptor when it goes.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Conversion() {
    if (valid()) ::iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// What each byte of the code page stands for, as iconv tells; nullopt when
// the encoding is not one of one byte a character (a byte begins a longer
// sequence, stands for more than one character, or for none while changing
// a state).
std::optional<base::CodePage> codePageOf(const std::string& name) {
  Conversion conversion("UTF-32LE", name.c_str());
  if (!conversion.valid()) return std::nullopt;
  base::CodePage codePage{};
  for (int byte = 0; byte < 256; ++byte) {
    ::iconv(conversion.get(), nullptr, nullptr, nullptr, nullptr);  // the initial state
    char in = static_cast<char>(byte);
    unsigned char out[16];
    char* inPointer = &in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    if (::iconv(conversion.get(), &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno != EILSEQ) return std::nullopt;
      codePage[static_cast<std::size_t>(byte)] = base::kNoCharacter;  // the code page leaves it undefined
      continue;
    }
    if (sizeof out - outLeft != 4) return std::nullopt;
    char32_t c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    if (c >= 0xFFFF) return std::nullopt;
    codePage[static_cast<std::size_t>(byte)] = static_cast<char16_t>(c);
  }
  return codePage;
}

}  // namespace

std::optional<base::TextEncoder> textEncoder(std::string_view name) {
  if (base::isUtf8Name(name)) return base::TextEncoder::utf8();
  // A "/" would ask iconv for transliteration and the like.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::string given(name);
  std::optional<base::CodePage> codePage = codePageOf(given);
  if (!codePage || !base::TextEncoder::isAsciiCompatible(*codePage)) return std::nullopt;
  return base::TextEncoder::singleByte(std::move(given), *codePage);
}

base::TextEncoder defaultTextEncoder() { return base::TextEncoder::utf8(); }

}  // namespace sys
