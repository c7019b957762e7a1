// The driver file of a card: a small real-mode image that the host loads at
// offset 0 of a 64 KB block and reaches through interrupt 0x66 at offset 2.
//
//   0      0xEB, displacement   short jump over the header to an IRET
//   2, 3   entry bytes          0x90 0x90 as written; the host patches them
//   4-11   signature            the card's (platform::signature_offset)
//   12     card id              CardId
//   13     image format         image_format
//   14-15  image length         little-endian; the tune area starts here
//   16     0xCF                 IRET, where the jump lands
//   17-    title                "<card title> software sound driver", NUL
//
// Behind the image, in the same block, lies the tune area.
#pragma once

#include "card_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace drivers {

constexpr uint8_t image_format = 1;
constexpr size_t image_header_size = 17;
constexpr size_t block_size = 0x10000;

struct ImageHeader {
    CardId card;
    uint16_t length;
};

// The bytes of the card's driver file.
std::vector<uint8_t> build_image(const CardInfo& card);

// Reads the header of an image lying at the start of a 64 KB block; empty
// when the block does not start with an image of ours.
std::optional<ImageHeader> read_image_header(const uint8_t* block);

} // namespace drivers
