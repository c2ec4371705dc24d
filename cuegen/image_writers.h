// The output files of the memory image: svi image file and Intel HEX file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "intel_hex.h"

struct memory_image;

// The svi file's bytes before the command data: header, names, size, address table.
std::string build_image_header(const memory_image& image);

// Writes the svi file to `output_name` (errors 12, 31 at `file_name`/`line`,
// the playlist's position), then the size report.
void write_image_file(const memory_image& image, const char* file_name, long line, const char* output_name);
// Writes the Intel HEX file to `output_name` (errors 12, 31 at `file_name`/`line`),
// then the size report.
void write_hex_file(const memory_image& image, const char* file_name, long line, const char* output_name);
// Writes the whole HEX text of the image (records and end record).
void write_hex_records(const memory_image& image, hex_output* out);

// "Generated %ld Kbytes of data (%.1f%% of available memory)".
void report_image_size(const memory_image& image);
