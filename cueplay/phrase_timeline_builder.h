// An image's phrases, read as the chip plays them, turned into timelines.
#pragma once
#include <cstddef>

#include "preview_model.h"
#include "svi_format.h"

// The timeline of the phrase at `index`; what makes no sound is added to
// `skipped`. The timeline points into `image`, which must outlive it.
phrase_timeline build_timeline(const svi_image& image, size_t index, skipped_counts& skipped);
