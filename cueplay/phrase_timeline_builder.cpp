/*
 * Replays one phrase's items, in reading order, into a preview_player, which adds the timed
 * segments to the timeline. Commands without sound only raise the counters in `skipped`, which are
 * never cleared here, so one object can sum several phrases.
 */
#include "phrase_timeline_builder.h"

#include "phrase_reader.h"

phrase_timeline build_timeline(const svi_image& image, size_t index, skipped_counts& skipped) {
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, image.phrases[index].name);
    // The ADPCM codes start behind the command's header, whose length depends on the address
    // width.
    const uint32_t header = adpcm_header_length(address_size(image.address_width));
    // The reading ends at the first stop: nothing after it plays.
    for (const phrase_item& item : read_phrase(image, index).items) {
        const uint8_t* bytes = image.bytes.data() + item.address;
        // A run holds many samples in one item and becomes one segment; its item.command is not
        // used.
        if (item.kind == ITEM_PCM_RUN) {
            preview_pcm(player, bytes, item.sample_count);
            continue;
        }
        const decoded_command& command = item.command;
        switch (command.kind) {
        case KIND_RESET: preview_reset(player); break;
        case KIND_STOP: break;
        case KIND_SETDURATION: preview_setduration(player, static_cast<uint32_t>(command.operands[0])); break;
        case KIND_PLAYTONE: preview_playtone(player, static_cast<uint16_t>(command.operands[0])); break;
        case KIND_MUTE: preview_mute(player, true); break;
        case KIND_UNMUTE: preview_mute(player, false); break;
        case KIND_SETVOLUME: preview_setvolume(player, static_cast<uint8_t>(command.operands[0])); break;
        case KIND_SETOUTPUTS: ++skipped.setoutputs; break;
        case KIND_SETCLOCK: ++skipped.setclock; break;
        case KIND_PLAYPCM: preview_pcm(player, bytes, 1); break;
        case KIND_PLAYADPCM: preview_adpcm(player, bytes + header, command.data_count); break;
        // Each such item counts as one byte and takes no time.
        case KIND_INLINE: ++skipped.invalid_bytes; break;
        }
    }
    return timeline;
}
