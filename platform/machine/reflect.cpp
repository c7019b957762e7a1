// Reflection of software interrupts to real mode: the vector in the
// real-mode table is followed to a conventional-memory image, the image is
// known by the signature at offset 4 of its segment, and its registered
// handler runs as the image's code would, after the two entry bytes at the
// vector's offset.
#include "machine/pic.h"
#include "machine/services.h"
#include "platform/interrupts.h"
#include "platform/memory.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

struct Registered {
    uint64_t id; // tells this registration from a later one under the signature
    std::shared_ptr<const RealModeHandler> handler;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Registered, std::less<>> handlers;
    uint64_t last_id = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::shared_ptr<const RealModeHandler> handler_for(std::string_view signature) {
    Registry& r = registry();
    std::lock_guard held(r.lock);
    const auto found = r.handlers.find(signature);
    return found == r.handlers.end() ? nullptr : found->second.handler;
}

constexpr uint8_t mov_es_bx[] = {0x8E, 0xC3};

// The handler is let go after the lock: whatever it holds goes away outside.
void unregister(const std::string& signature, uint64_t id) {
    std::shared_ptr<const RealModeHandler> removed;
    pic::between_handlers([&signature, id, &removed] {
        Registry& r = registry();
        std::lock_guard held(r.lock);
        const auto found = r.handlers.find(signature);
        if (found != r.handlers.end() && found->second.id == id) {
            removed = std::move(found->second.handler);
            r.handlers.erase(found);
        }
    });
}

} // namespace

Registration register_real_mode_handler(std::string_view signature, RealModeHandler handler) {
    if (signature.size() != signature_size) {
        return {};
    }
    auto shared = std::make_shared<const RealModeHandler>(std::move(handler));
    std::shared_ptr<const RealModeHandler> replaced;
    uint64_t id = 0;
    pic::between_handlers([signature, &shared, &replaced, &id] {
        Registry& r = registry();
        std::lock_guard held(r.lock);
        id = ++r.last_id;
        Registered& slot = r.handlers[std::string(signature)];
        replaced = std::exchange(slot.handler, std::move(shared));
        slot.id = id;
    });
    return Registration([signature = std::string(signature), id] { unregister(signature, id); });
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
