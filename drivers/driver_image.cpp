/*
 * Writes and checks the driver images laid out in driver_image.h. build_image fills in the header
 * and title, and read_image_header accepts a block only if its jump byte, format, card id, that
 * card's signature and length all match.
 */
#include "driver_image.h"

#include <algorithm>
#include <string>

namespace drivers {

namespace {

constexpr size_t signature_at = 4;
constexpr size_t card_at = 12;
constexpr size_t format_at = 13;
constexpr size_t length_at = 14;
constexpr size_t iret_at = 16;

} // namespace

std::vector<uint8_t> build_image(const CardInfo& card) {
    std::string title = std::string(card.title) + " software sound driver";
    std::vector<uint8_t> image(image_header_size + title.size() + 1, 0);
    image[0] = 0xEB;
    // The displacement counts from the end of the two-byte jump at offset 2, so 14 lands on the
    // IRET at 16.
    image[1] = static_cast<uint8_t>(iret_at - 2);
    image[2] = 0x90;
    image[3] = 0x90;
    std::copy(card.signature.begin(), card.signature.end(), image.begin() + signature_at);
    image[card_at] = static_cast<uint8_t>(card.id);
    image[format_at] = image_format;
    // This is the little-endian total size. For AWE32, the 27-character title plus its NUL gives
    // 17 + 28 = 45, stored as bytes 0x2D 0x00.
    image[length_at] = static_cast<uint8_t>(image.size() & 0xFF);
    image[length_at + 1] = static_cast<uint8_t>(image.size() >> 8);
    image[iret_at] = 0xCF;
    std::copy(title.begin(), title.end(), image.begin() + image_header_size);
    return image;
}

std::optional<ImageHeader> read_image_header(const uint8_t* block) {
    if (block[0] != 0xEB || block[format_at] != image_format) {
        return std::nullopt;
    }
    const uint8_t id = block[card_at];
    // The id is checked against the table before it is used to index cards.
    if (id >= cards.size()) {
        return std::nullopt;
    }
    const CardInfo& card = cards[id];
    if (!std::equal(card.signature.begin(), card.signature.end(), block + signature_at)) {
        return std::nullopt;
    }
    const uint16_t length = static_cast<uint16_t>(block[length_at] | block[length_at + 1] << 8);
    if (length < image_header_size) {
        return std::nullopt;
    }
    return ImageHeader{card.id, length};
}

} // namespace drivers
