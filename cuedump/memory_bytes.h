// The memory bytes of an image, as a programmer burns them and as C source.
#pragma once
#include <cstdio>
#include <string>

#include "image_file.h"

// Writes the image bytes from address 0 (a HEX image's gaps hold 0xFF).
// False when a write failed.
bool write_raw_bytes(const loaded_image& image, FILE* out);

// The array name that a file name gives: its last component without the
// extension, each run of bytes other than letters and digits made one '_'
// (none at the start). A name that starts with a digit or is a keyword of C
// or C++ gets the prefix "image_"; an empty one is "image".
std::string array_name_from_file(const std::string& path);
// True for a name that C and C++ take as an identifier of their own and that
// neither reserves: letters, digits and '_', no leading digit or '_', no "__",
// no keyword.
bool is_plain_c_identifier(const std::string& name);

// Writes C source that defines `const unsigned char NAME[]` with the image
// bytes and `const unsigned long NAME_size`, after the configuration and
// phrase constants of the C header, named with the upper-case name as prefix.
// `file_name` is named in the opening comment. The image must hold a byte.
// False when a write failed.
bool write_c_source(const loaded_image& image, const std::string& file_name, const std::string& name, FILE* out);
