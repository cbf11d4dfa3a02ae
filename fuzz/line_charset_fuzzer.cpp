// What a caller's terminal sends on a UTF-8 line, and a name in a drop file: typed UTF-8 never
// becomes more keys than it had bytes, nor does what the probe leaves of the terminal's bytes; a
// name taken as UTF-8 goes back to the very same bytes when every character of it has a CP437
// letter.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/line_charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::Utf8KeyDecoder decoder;
  std::string keys;
  decoder.Decode(data, size, keys);
  if (keys.size() > size) std::abort();

  pc::CharsetProbe probe;
  std::string passed;
  probe.Take(data, size, passed);
  if (passed.size() > size) std::abort();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> name = pc::Utf8TextAsCp437(text)) {
    if (name->size() >= size) std::abort();  // a character outside ASCII takes two bytes or more
    if (text.find('?') == std::string_view::npos && name->find('?') == std::string::npos) {
      std::string back;
      for (const char c : *name) {
        uint8_t out[3];
        back.append(reinterpret_cast<const char*>(out),
                    pc::EncodeCp437AsUtf8(static_cast<uint8_t>(c), out));
      }
      if (back != text) std::abort();
    }
  }
  return 0;
}
