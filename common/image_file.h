// Image files as the tools read them: svi or Intel HEX, told apart by content.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "svi_format.h"

enum image_format {
    FORMAT_SVI,
    FORMAT_HEX,
};

// How a program turns the reader's findings into its own messages. `what`
// is the finding without the program or file name.
struct image_host {
    void (*report)(void* context, bool is_error, const std::string& what);
    void* context;
};

struct loaded_image {
    image_format format = FORMAT_SVI;
    svi_image image;  // a HEX image's phrases are named phrase_0(), phrase_1(), ...
};

// The largest image file read (a 16 MiB image as HEX text fits well).
constexpr uint64_t image_file_limit = uint64_t{256} << 20;

// Reads an image from memory. `requested_width` is 16 or 24 when the user
// gave one, else 0: a HEX image then takes the width whose phrase table is
// consistent, and when both or neither are, 24 if it holds an extended
// linear address record, else 16; an svi image carries its own, and a
// request that contradicts it is an error. An svi file whose header does not
// hold together (no phrases, a size field short of the table or beyond the
// address space, a first address inside the table or beyond the size) is an
// error that names the failed check. A HEX image's phrase count is its first
// address divided by the address size. Errors and warnings go to the host;
// false after an error.
bool parse_image(const uint8_t* data, size_t size, uint32_t requested_width, const image_host& host,
                 loaded_image& image);
// The same for a file read into a vector (its storage may become the image's).
bool parse_image(std::vector<uint8_t>&& file, uint32_t requested_width, const image_host& host, loaded_image& image);
// Reads the file at `path` (in large blocks) and parses it as above.
bool load_image_file(const std::string& path, uint32_t requested_width, const image_host& host,
                     loaded_image& image);
