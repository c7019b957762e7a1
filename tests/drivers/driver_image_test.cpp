/*
 * Checks each card's driver image as built. Each must fit in a block, begin with a short jump over
 * two NOP bytes to an IRET, and carry its card's signature at the platform offset. It must also
 * read back through read_image_header with a matching card and length. A second test gives the
 * reader a zero block and altered copies of one image, and the reader must refuse each of them.
 */
#include "drivers/driver_image.h"
#include "platform/interrupts.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST(DriverImage, EachCardHasItsOwnSmallImage) {
    std::set<std::string> signatures;
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto image = drivers::build_image(card);
        ASSERT_LT(image.size(), drivers::block_size) << card.file_name;
        // 0xEB is the x86 short jump opcode; bytes 2 and 3 are NOPs, which the fixture's play call
        // patches to load ES from BX.
        EXPECT_EQ(image[0], 0xEB) << card.file_name;
        EXPECT_EQ(image[2], 0x90) << card.file_name;
        EXPECT_EQ(image[3], 0x90) << card.file_name;
        const std::string signature(image.begin() + platform::signature_offset,
                                    image.begin() + platform::signature_offset +
                                        platform::signature_size);
        EXPECT_EQ(signature, card.signature) << card.file_name;
        signatures.insert(signature);
        // The jump lands on an IRET inside the image.
        const size_t target = 2 + image[1];
        // The jump lands two bytes past its own start plus byte 1, read here as unsigned: a byte 1
        // of 0x10 lands on byte 18.
        ASSERT_LT(target, image.size()) << card.file_name;
        EXPECT_EQ(image[target], 0xCF) << card.file_name;

        // The reader takes a whole block, so the image is padded with zeros up to block_size.
        std::vector<uint8_t> block(drivers::block_size, 0);
        std::copy(image.begin(), image.end(), block.begin());
        const auto header = drivers::read_image_header(block.data());
        ASSERT_TRUE(header) << card.file_name;
        EXPECT_EQ(header->card, card.id) << card.file_name;
        EXPECT_EQ(header->length, image.size()) << card.file_name;
    }
    // Equal sizes mean no two cards share a signature.
    EXPECT_EQ(signatures.size(), drivers::cards.size());
}

TEST(DriverImage, BlocksWithoutOurImageAreNotRead) {
    std::vector<uint8_t> block(drivers::block_size, 0);
    EXPECT_FALSE(drivers::read_image_header(block.data()));
    const auto image = drivers::build_image(drivers::cards[2]);
    std::copy(image.begin(), image.end(), block.begin());
    // Byte 12 holds the card field: 9 names no card, 1 disagrees with this image's signature, and
    // 2 restores it so that only the length is wrong below.
    block[12] = 9;
    EXPECT_FALSE(drivers::read_image_header(block.data())) << "unknown card";
    block[12] = 1;
    EXPECT_FALSE(drivers::read_image_header(block.data())) << "card and signature disagree";
    block[12] = 2;
    // Bytes 14 and 15 give a length of 3, which ends inside the header.
    block[14] = 3;
    block[15] = 0;
    EXPECT_FALSE(drivers::read_image_header(block.data())) << "length inside the header";
}

} // namespace
