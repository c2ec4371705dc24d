// A C header for firmware: the image's configuration and its phrases.
#pragma once
#include <string>
#include <vector>

#include "image_file.h"
#include "text_sink.h"

// The C names of one phrase. Every phrase has `index` (PREFIX_PHRASE_<i>) and
// `address` (PREFIX_PHRASE_<i>_ADDRESS), which depend on its index alone. A
// phrase of an svi image whose name starts with a letter or digit, and that
// no earlier phrase bears, also has `named` (PREFIX_CALL_<escaped name>) and
// `named_address` (the same with _ADDRESS); otherwise both are empty.
//
// The escaped name (escaped_c_name) keeps letters and digits as they are
// (case included), keeps '_' before a lower-case letter or digit, and writes
// every other byte as '_' and an upper-case code: ( L, ) R, , C, " Q, space S,
// '_' U, - M, . D, anything else X and two hex digits. A call without
// arguments drops its "()"; another name ending in ')' ends in _R; any other
// name gets _N. The escape is reversible, so two different names never
// share an identifier; no code is A, so no escaped name ends in _ADDRESS;
// and the three families (PREFIX_PHRASE_<digits>, PREFIX_CALL_..., and the
// fixed PREFIX_H, PREFIX_ADDRESS_WIDTH, PREFIX_IMAGE_SIZE,
// PREFIX_PHRASE_COUNT) never meet. A phrase's names never depend on the
// phrases after it.
struct phrase_c_name {
    std::string index;
    std::string address;
    std::string named;
    std::string named_address;
};

// The prefix of every name, from the output's or the image's file name:
// c_identifier of its base name, runs of '_' made one, never empty, never
// starting with '_'.
std::string c_prefix(const std::string& prefix_source);
// The names of every phrase, in table order.
std::vector<phrase_c_name> phrase_c_names(const loaded_image& image, const std::string& prefix);
// A phrase name escaped as above (empty for an empty name): "say_adpcm()"
// gives say_adpcm, "beep(1802)" beep_L1802_R.
std::string escaped_c_name(const std::string& name);

// The configuration macros (PREFIX_ADDRESS_WIDTH, PREFIX_IMAGE_SIZE,
// PREFIX_PHRASE_COUNT), the enum of every phrase name and the address
// macros, ending in a blank line: the header's body, for every C writer.
std::string phrase_c_constants(const loaded_image& image, const std::string& prefix);

// Writes the header; `prefix_source` (the output's or the image's file name)
// names the include guard and the macros.
void write_c_header(const loaded_image& image, const std::string& file_name, const std::string& prefix_source,
                    text_sink& out);

// A text as a C identifier: letters, digits and '_' kept (letters in upper
// case), every other byte '_', trailing '_' dropped; a leading digit gets '_'.
std::string c_identifier(const std::string& text);
// A text made safe inside a /* */ comment on one line.
std::string comment_safe(const std::string& text);
