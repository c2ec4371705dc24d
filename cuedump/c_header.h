// A C header for firmware: the image's configuration and its phrases.
#pragma once
#include <string>
#include <vector>

#include "image_file.h"
#include "text_sink.h"

// Writes the header; `prefix_source` (the output's or the image's file name)
// names the include guard and the macros.
void write_c_header(const loaded_image& image, const std::string& file_name, const std::string& prefix_source,
                    text_sink& out);

// Unique names for the phrases' enumerators under `prefix`; each also takes
// NAME_ADDRESS.
std::vector<std::string> phrase_identifiers(const svi_image& image, const std::string& prefix);

// A text as a C identifier: letters, digits and '_' kept (letters in upper
// case), every other byte '_', trailing '_' dropped; a leading digit gets '_'.
std::string c_identifier(const std::string& text);
// A text made safe inside a /* */ comment on one line.
std::string comment_safe(const std::string& text);
