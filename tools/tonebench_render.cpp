// tonebench-render CARD IN OUT.wav: plays a tune (a Standard MIDI File such
// as a .SND) or a sample (.U8) on card CARD (1 to 6) as fast as the CPU
// allows and writes what the card made to a WAV file, so that cards can be
// compared side by side.
#include "render.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tonebench-render CARD IN OUT.wav\n"
                             "  CARD  1 Sound Blaster, 2 AWE32, 3 Gravis UltraSound,\n"
                             "        4 Sound Canvas, 5 LAPC-1, 6 General MIDI\n"
                             "  IN    a tune (Standard MIDI File) or a sample (.U8)\n");
        return 2;
    }
    const std::string card_arg = argv[1];
    if (card_arg.size() != 1 || card_arg[0] < '1' || card_arg[0] > '6') {
        std::fprintf(stderr, "tonebench-render: CARD is a number from 1 to 6, not %s\n", argv[1]);
        return 2;
    }
    const auto& card = drivers::cards[static_cast<size_t>(card_arg[0] - '1')];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tonebench-render: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto result = tools::render_file(card, input);
    if (const auto* error = std::get_if<std::string>(&result)) {
        std::fprintf(stderr, "tonebench-render: %s: %s\n", argv[2], error->c_str());
        return 1;
    }
    if (!tools::write_wav(argv[3], std::get<tools::Rendering>(result).frames)) {
        std::fprintf(stderr, "tonebench-render: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
