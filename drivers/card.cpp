#include "card.h"

#include "driver_image.h"
#include "midi_file.h"
#include "missing_banks.h"
#include "platform/memory.h"

#include <utility>

namespace drivers {

namespace {

constexpr uint8_t done = 0;
constexpr uint8_t refused = 1;

constexpr uint8_t first_effect_key = 35; // Acoustic Bass Drum
constexpr uint8_t effect_count = 47;     // up to 81, Open Triangle
constexpr uint8_t percussion_status = 0x99;
constexpr uint64_t effect_hold_clocks = timer_clock_hz / 2;

uint8_t* block_at(uint16_t segment) {
    return linear(uint32_t{segment} << 4);
}

// The synthesiser of the card shut down last, with the settings it was made
// from: initialising that card again with the same settings (a player
// switching back to it) takes it back at once instead of loading its bank
// again. One is kept, so that a bank stays in memory only while it may be
// wanted back.
struct Spare {
    CardId card{};
    CardSettings settings;
    std::unique_ptr<Synth> synth;
};

std::mutex spare_mutex;
Spare spare;

} // namespace

void Card::call(platform::RealModeCall& call) {
    REGS& r = call.regs;
    const uint8_t function = r.h.ah;
    // The calls that may start a sound (tune, effect, sample) wake the
    // output first, so that the sound's first block is mixed on time.
    if (function == 4 || function == 5 || function == 19) {
        platform::audio::wake();
    }
    if (function == 0) {
        // A software card is always there to be found.
        initialise();
        r.h.al = done;
        return;
    }
    if (function == 1) {
        shut_down();
        return;
    }
    if (function == 3) {
        tick();
        return;
    }
    if (function == 4) {
        r.h.al = play_tune(r.h.al, call.segment) ? done : refused;
        return;
    }
    if (function == 5) {
        r.h.al = play_effect(r.h.al, r.h.cl) ? done : refused;
        return;
    }

    std::lock_guard lock(mutex_);
    if (!initialised_) {
        if (function == 22) {
            r.w.bx = Mixer::idle;
        } else {
            r.h.al = refused;
        }
        return;
    }
    const unsigned channel = r.h.al;
    bool ok = false;
    switch (function) {
    case 2:
        timer_divisor_ = r.w.cx == 0 ? 0x10000 : r.w.cx;
        ok = true;
        break;
    case 7:
        sequencer_.stop();
        effects_.clear();
        if (synth_) {
            synth_->silence();
        }
        ok = true;
        break;
    case 14:
        ok = mixer_.set_volume(channel, r.h.cl);
        break;
    case 16:
        ok = r.w.cx == platform::audio::mix_rate_hz;
        break;
    case 19:
        ok = call.es && mixer_.play(channel, block_at(*call.es), r.w.di, r.h.cl, r.h.ch);
        break;
    case 20:
        mixer_.stop(channel);
        ok = channel < mixer_.channel_count();
        break;
    case 21:
        ok = mixer_.set_pitch(channel, r.w.bx, r.w.cx);
        break;
    case 22:
        r.w.bx = mixer_.position(channel);
        return;
    case 23:
        ok = mixer_.set_channel_count(channel);
        break;
    case 24:
        ok = mixer_.set_pan(channel, r.h.cl);
        break;
    default:
        break;
    }
    r.h.al = ok ? done : refused;
}

void Card::initialise() {
    bool need_synth = false;
    {
        std::lock_guard lock(mutex_);
        initialised_ = true;
        timer_divisor_ = 0x10000;
        mixer_ = Mixer{};
        mixer_.set_channel_count(1);
        sequencer_ = Sequencer{};
        effects_.clear();
        if (synth_) {
            synth_->silence();
        }
        need_synth = !synth_;
    }
    if (need_synth) {
        CardSettings settings = card_settings(info_.id);
        std::unique_ptr<Synth> kept;
        {
            std::lock_guard spare_lock(spare_mutex);
            if (spare.synth && spare.card == info_.id && spare.settings == settings) {
                kept = std::move(spare.synth);
            }
        }
        std::lock_guard lock(mutex_);
        settings_ = std::move(settings);
        if (kept) {
            synth_ = std::move(kept);
        }
    }
    if (need_synth && !has_synth()) {
        start_loading();
    }
    // Joining and leaving the output happen outside the card's lock: the
    // output holds its own lock while it renders the card.
    std::lock_guard attachment_lock(attachment_mutex_);
    if (!attachment_) {
        attachment_ = platform::audio::attach(*this);
    }
}

void Card::shut_down() {
    // A synthesiser still loading is waited for: its thread must not
    // outlive the card's use of it.
    adopt_synth();
    std::unique_ptr<Synth> old_synth;
    {
        std::lock_guard lock(mutex_);
        initialised_ = false;
        mixer_.stop_all();
        sequencer_.stop();
        effects_.clear();
        if (synth_) {
            synth_->silence();
        }
        old_synth = std::move(synth_);
    }
    {
        std::lock_guard attachment_lock(attachment_mutex_);
        attachment_.reset();
    }
    if (old_synth) {
        std::lock_guard spare_lock(spare_mutex);
        std::swap(spare.synth, old_synth);
        spare.card = info_.id;
        spare.settings = settings_;
    }
}

// The synthesiser and its bank load on a thread of their own from the
// moment the card is initialised (a compressed SoundFont takes seconds to
// decode), so samples play meanwhile and a tune asked for later starts at
// once.
bool Card::has_synth() {
    std::lock_guard lock(mutex_);
    return synth_ != nullptr;
}

// The loading thread gets its own copy of the settings read on this one.
void Card::start_loading() {
    std::lock_guard load_lock(load_mutex_);
    if (loading_.valid()) {
        return;
    }
    CardSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings = settings_;
    }
    loading_ = std::async(std::launch::async, make_synth, info_.id, std::move(settings),
                          platform::audio::mix_rate_hz);
}

// Takes the loaded synthesiser, waiting for it if need be.
void Card::adopt_synth() {
    std::lock_guard load_lock(load_mutex_);
    if (!loading_.valid()) {
        return;
    }
    MadeSynth made = loading_.get();
    if (!made.synth && !made.missing.empty()) {
        note_missing_bank(info_, made.missing, made.package);
    }
    std::lock_guard lock(mutex_);
    if (initialised_ && !synth_) {
        synth_ = std::move(made.synth);
    }
}

bool Card::play_tune(uint8_t tune_no, uint16_t segment) {
    // The tune area holds one tune, number 1.
    if (tune_no != 1) {
        return false;
    }
    adopt_synth();
    const uint8_t* block = block_at(segment);
    const auto image = read_image_header(block);
    if (!image) {
        return false;
    }
    auto tune = read_midi_file(block + image->length, block_size - image->length);

    std::lock_guard lock(mutex_);
    if (!initialised_ || !synth_ || !tune) {
        return false;
    }
    synth_->silence();
    effects_.clear();
    sequencer_.start(std::move(*tune));
    return true;
}

bool Card::play_effect(uint8_t effect, uint8_t velocity) {
    adopt_synth();
    std::lock_guard lock(mutex_);
    if (!initialised_ || !synth_ || effect >= effect_count || velocity == 0 ||
        velocity > Mixer::max_level) {
        return false;
    }
    const uint8_t key = static_cast<uint8_t>(first_effect_key + effect);
    synth_->send({0, percussion_status, key, velocity});
    effects_.push_back({key, effect_hold_clocks});
    return true;
}

void Card::tick() {
    std::lock_guard lock(mutex_);
    if (!initialised_ || !synth_) {
        return;
    }
    sequencer_.advance(timer_divisor_, *synth_);
    for (auto it = effects_.begin(); it != effects_.end();) {
        if (it->clocks_left <= timer_divisor_) {
            synth_->send({0, static_cast<uint8_t>(percussion_status - 0x10), it->key, 0});
            it = effects_.erase(it);
        } else {
            it->clocks_left -= timer_divisor_;
            ++it;
        }
    }
}

bool Card::quiet() {
    std::lock_guard lock(mutex_);
    return !initialised_ || (!mixer_.playing() && !sequencer_.playing() && effects_.empty());
}

void Card::render(float* out, size_t frames, unsigned rate_hz) {
    std::lock_guard lock(mutex_);
    if (!initialised_) {
        return;
    }
    mixer_.render(out, frames, rate_hz);
    if (synth_) {
        synth_->render(out, frames);
    }
}

} // namespace drivers
