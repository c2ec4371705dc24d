// Fuzz target: bytes as an image file (svi or Intel HEX, told apart by
// content), read with no -a, -a16 or -a24 as the input hash picks, then
// listed (with every PCM word), listed as JSON, turned into a C header and
// decompiled, all in memory.
#include <string>

#include "c_header.h"
#include "decompiler.h"
#include "fuzz_support.h"
#include "image_file.h"
#include "json_listing.h"
#include "listing.h"

namespace {

void ignore(void*, bool, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = input_hash(data, size);
    const uint32_t widths[3] = {0, 16, 24};
    const image_host host = {ignore, nullptr};
    loaded_image image;
    if (!parse_image(data, size, widths[hash % 3], host, image)) return 0;
    text_sink text;
    write_listing(image, "f", (hash & 4) != 0, text);
    write_json_listing(image, "f", (hash & 8) != 0, text);
    write_c_header(image, "f", "f.h", text);
    decompiled_script script;
    std::string error;
    decompile(image, "f", "f.svs", "f", script, error);
    return 0;
}
