// Reflection of software interrupts to real mode: the vector in the
// real-mode table is followed to a conventional-memory image, the image is
// known by the signature at offset 4 of its segment, and its registered
// handler runs as the image's code would, after the two entry bytes at the
// vector's offset.
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "machine/pic.h"
#include "machine/services.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const RealModeHandler>, std::less<>> handlers;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::shared_ptr<const RealModeHandler> handler_for(std::string_view signature) {
    Registry& r = registry();
    std::lock_guard held(r.lock);
    const auto found = r.handlers.find(signature);
    return found == r.handlers.end() ? nullptr : found->second;
}

constexpr uint8_t mov_es_bx[] = {0x8E, 0xC3};

} // namespace

void register_real_mode_handler(std::string_view signature, RealModeHandler handler) {
    if (signature.size() != signature_size) {
        return;
    }
    auto shared = std::make_shared<const RealModeHandler>(std::move(handler));
    pic::between_handlers([signature, &shared] {
        Registry& r = registry();
        std::lock_guard held(r.lock);
        r.handlers[std::string(signature)] = std::move(shared);
    });
}

void unregister_real_mode_handler(std::string_view signature) {
    std::shared_ptr<const RealModeHandler> removed;
    pic::between_handlers([signature, &removed] {
        Registry& r = registry();
        std::lock_guard held(r.lock);
        const auto found = r.handlers.find(signature);
        if (found != r.handlers.end()) {
            removed = std::move(found->second);
            r.handlers.erase(found);
        }
    });
}

} // namespace platform

void platform::service::reflect(unsigned no, REGS& regs) {
    const uint16_t segment = memory::vector_segment(no);
    const uint16_t offset = memory::vector_offset(no);
    const uint32_t base = static_cast<uint32_t>(segment) * 16;
    const auto* signature = reinterpret_cast<const char*>(linear(base + signature_offset));
    const auto handler = handler_for(std::string_view(signature, signature_size));
    if (!handler) {
        return;
    }
    // Only mov es,bx gives ES a value; anything else (0x90 0x90 included)
    // leaves the extender's unusable ES.
    const uint8_t* entry = linear(base + offset);
    RealModeCall call{no, segment, offset, std::nullopt, regs};
    if (entry[0] == mov_es_bx[0] && entry[1] == mov_es_bx[1]) {
        call.es = regs.w.bx;
    }
    (*handler)(call);
}
