// The sound driver host: driver loading and shutdown, channels, samples and
// tunes, each a thin layer over one driver function with a fixed error code.
#include "tonebench/sound.h"

#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tonebench/driver.h"

#include <cstdio>
#include <cstring>

const char* const driver_name[6] = {"sbl0.bin", "awe320.bin", "gus0.bin",
                                    "scc0.bin", "lapc0.bin",  "gm0.bin"};

const char* const sound_errors[21] = {
    "OK",
    "Can't allocate memory for sound drivers",
    "Can't allocate memory for samples",
    "Driver file too large",
    "Can't load sound driver",
    "Can't set real mode interrupt vector.",
    "Sound card not found",
    "Can't set sound timer rate",
    "Can't set multi channel playback rate",
    "Invalid number of channels requested",
    "No channels free",
    "Can't load Sample file.",
    "Tune file too large.",
    "Can't load Tune file.",
    "Pitch calculation gave out-of-range value",
    "Can't play sample",
    "Sample file too large",
    "can't initialise tune 1",
    "can't initialise effect 1",
    "can't stop tune 1",
    "Sound driver not initialised",
};

REGS InRegs;
REGS OutRegs;

int file_segment;
int DriverAddress;
int MusicFileOffset;
int TuneAddress;

int no_of_channels;
int samp_segment[4];
int samp_address[4];

uint16_t old_int_segment;
uint16_t old_int_offset;

int snd_int_added;
int sound_driver_in;
int SoundDriver;

std::string driver_directory;

const char directory[] = "";

namespace {

constexpr int DRIVER_INT = 0x66;
constexpr int DPMI_INT = 0x31;
constexpr uint32_t BLOCK_PARAGRAPHS = 0x1000;
constexpr uint32_t BLOCK_SIZE = 0x10000;
constexpr unsigned SAMPLE_RATE = 22050;
constexpr unsigned TIMER_DIVISOR = 17015;
constexpr int DRIVER_COUNT = 6;
constexpr int MAX_CHANNELS = 4;

// The entry bytes at image offsets 2 and 3: "mov es,bx" around the
// play-sample call, two NOPs at every other time.
constexpr uint8_t ENTRY_MOV_ES_BX[2] = {0x8E, 0xC3};
constexpr uint8_t ENTRY_NOPS[2] = {0x90, 0x90};

void set_entry_bytes(const uint8_t bytes[2]) {
    uint8_t* entry = linear(static_cast<uint32_t>(DriverAddress) + 2);
    entry[0] = bytes[0];
    entry[1] = bytes[1];
}

uint8_t call_driver(uint8_t function) {
    InRegs.h.ah = function;
    int386(DRIVER_INT, &InRegs, &OutRegs);
    return OutRegs.h.al;
}

// DPMI allocate DOS memory, one 64 KB block; the segment, or 0 when refused.
int allocate_block() {
    InRegs.w.ax = 0x0100;
    InRegs.w.bx = BLOCK_PARAGRAPHS;
    int386(DPMI_INT, &InRegs, &OutRegs);
    if (OutRegs.x.cflag != 0) {
        return 0;
    }
    return OutRegs.w.ax;
}

// Reads up to `limit` bytes of an open `file` to linear `address` and
// closes it: the count read, or -1 when there is no file.
long load_open_file(FILE* file, uint32_t address, uint32_t limit) {
    if (file == nullptr) {
        return -1;
    }
    const size_t count = fread(linear(address), 1, limit, file);
    fclose(file);
    return static_cast<long>(count);
}

long load_file(const char* name, uint32_t address, uint32_t limit) {
    return load_open_file(dos_fopen(name, "rb"), address, limit);
}

// A driver file: from the current directory, else from driver_directory.
long load_driver_file(const char* name, uint32_t address, uint32_t limit) {
    const long count = load_file(name, address, limit);
    if (count >= 0 || driver_directory.empty()) {
        return count;
    }
    return load_open_file(open_data_file(driver_directory, name), address, limit);
}

// directory + name into `out`; false when it would not fit, so that a long
// name never opens some other, shortened file.
bool compose_name(const char* name, char (&out)[SOUND_NAME_MAX + 1]) {
    const int length = snprintf(out, sizeof out, "%s%s", directory, name);
    return length >= 0 && length <= SOUND_NAME_MAX;
}

bool valid_channel(int channel) {
    return channel >= 0 && channel < no_of_channels;
}

} // namespace

int SetupSoundDriver(int driverno, int channels) {
    no_of_channels = channels;
    const int result = SetupSoundDriver2(driverno);
    if (result != 0) {
        RemoveSoundDriver();
        return result;
    }
    return 0;
}

int SetupSoundDriver2(int driverno) {
    // A driver number without a driver file cannot load one, and a channel
    // count the tables cannot hold is one the card cannot be asked for;
    // both are refused before anything is taken or hooked.
    if (driverno < 0 || driverno >= DRIVER_COUNT) {
        return -4;
    }
    if (no_of_channels < 1 || no_of_channels > MAX_CHANNELS) {
        return -9;
    }

    file_segment = allocate_block();
    if (file_segment == 0) {
        return -1;
    }
    DriverAddress = file_segment * 16;

    const long count =
        load_driver_file(driver_name[driverno], static_cast<uint32_t>(DriverAddress), BLOCK_SIZE);
    if (count < 0) {
        return -4;
    }
    MusicFileOffset = static_cast<int>(count);
    if (count == static_cast<long>(BLOCK_SIZE)) {
        return -3;
    }
    TuneAddress = DriverAddress + MusicFileOffset;

    set_entry_bytes(ENTRY_NOPS);

    for (int i = 0; i < no_of_channels; ++i) {
        const int segment = allocate_block();
        if (segment == 0) {
            return -2;
        }
        samp_segment[i] = segment;
        samp_address[i] = segment * 16;
    }

    InRegs.w.ax = 0x0200;
    InRegs.h.bl = DRIVER_INT;
    int386(DPMI_INT, &InRegs, &OutRegs);
    old_int_segment = OutRegs.w.cx;
    old_int_offset = OutRegs.w.dx;

    InRegs.w.ax = 0x0201;
    InRegs.h.bl = DRIVER_INT;
    InRegs.w.cx = static_cast<uint16_t>(file_segment);
    InRegs.w.dx = 2;
    int386(DPMI_INT, &InRegs, &OutRegs);
    if (OutRegs.x.cflag != 0) {
        return -5;
    }
    snd_int_added = 1;

    InRegs.h.cl = 0;
    InRegs.h.ch = 0;
    InRegs.w.dx = 0;
    if (call_driver(0) != 0) {
        return -6;
    }
    sound_driver_in = 1;

    InRegs.w.cx = TIMER_DIVISOR;
    if (call_driver(2) != 0) {
        return -7;
    }

    InRegs.w.cx = SAMPLE_RATE;
    if (call_driver(16) != 0) {
        return -8;
    }

    InRegs.h.al = static_cast<uint8_t>(no_of_channels);
    if (call_driver(23) != 0) {
        return -9;
    }

    AddTimerInt();
    initspool(static_cast<uint32_t>(DriverAddress));
    SoundDriver = 1;
    return 0;
}

int RemoveSoundDriver() {
    RemTimerInt();
    if (sound_driver_in) {
        call_driver(1);
        sound_driver_in = 0;
    }
    if (snd_int_added) {
        InRegs.w.ax = 0x0201;
        InRegs.h.bl = DRIVER_INT;
        InRegs.w.cx = old_int_segment;
        InRegs.w.dx = old_int_offset;
        int386(DPMI_INT, &InRegs, &OutRegs);
        if (OutRegs.x.cflag != 0) {
            return -5;
        }
        snd_int_added = 0;
    }
    SoundDriver = 0;
    return 0;
}

void PrintSndError(int errorno) {
    // Only the codes of the table have a text.
    if (errorno < 0 && errorno >= -20) {
        printf("%s\n", sound_errors[-errorno]);
    }
}

void PrintDriverSearch(int driverno) {
    if (driverno < 0 || driverno >= DRIVER_COUNT) {
        return;
    }
    printf("Looked for %s in %s", driver_name[driverno], current_directory_on_host().c_str());
    if (!driver_directory.empty()) {
        printf(" and in %s", driver_directory.c_str());
    }
    printf("\n");
}

int8_t GetFreeChannel() {
    if (!SoundDriver) {
        return -20;
    }
    for (int i = 0; i < no_of_channels; ++i) {
        if (GetPointer(i) == -1) {
            return static_cast<int8_t>(i);
        }
    }
    return -10;
}

int LoadAndPlaySample(const char* name, int vol, int pan) {
    const int chan = GetFreeChannel();
    if (chan < 0) {
        return chan;
    }
    char fname[SOUND_NAME_MAX + 1];
    if (!compose_name(name, fname)) {
        return -11;
    }
    const long count = load_file(fname, static_cast<uint32_t>(samp_address[chan]), BLOCK_SIZE);
    if (count < 0) {
        return -11;
    }
    if (count == static_cast<long>(BLOCK_SIZE)) {
        return -16;
    }
    if (PlaySample(chan, vol, pan) != 0) {
        return -15;
    }
    return chan;
}

int PlaySampleFromDisk(const char* name, int vol, int pan) {
    const int chan = GetFreeChannel();
    if (chan < 0) {
        return chan;
    }
    char fname[SOUND_NAME_MAX + 1];
    if (!compose_name(name, fname)) {
        return -11;
    }
    stop_spool();
    const int result =
        spool_samp(fname, static_cast<uint32_t>(samp_address[chan]), static_cast<uint8_t>(chan),
                   static_cast<uint8_t>(vol), static_cast<uint8_t>(pan));
    if (result != 0) {
        return result;
    }
    return chan;
}

int PlaySample(int channel, int volume, int pan) {
    if (!SoundDriver) {
        return -20;
    }
    // A channel without a buffer has nothing to play.
    if (!valid_channel(channel)) {
        return -15;
    }
    InRegs.h.al = static_cast<uint8_t>(channel);
    InRegs.w.bx = static_cast<uint16_t>(samp_segment[channel]);
    InRegs.w.di = 0;
    InRegs.h.cl = static_cast<uint8_t>(volume);
    InRegs.h.ch = static_cast<uint8_t>(pan);
    // Masked from before the patch to after the restore: a tick must never
    // enter the driver through "mov es,bx".
    disable();
    set_entry_bytes(ENTRY_MOV_ES_BX);
    const uint8_t result = call_driver(19);
    set_entry_bytes(ENTRY_NOPS);
    enable();
    return result;
}

void StopChannel(int channel) {
    if (!SoundDriver) {
        return;
    }
    stop_channel(channel);
}

void StopAllChannels() {
    if (!SoundDriver) {
        return;
    }
    for (int i = 0; i < no_of_channels; ++i) {
        stop_channel(i);
    }
}

int GetPointer(int channel) {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = static_cast<uint8_t>(channel);
    call_driver(22);
    if (OutRegs.w.bx == 0xFFFF) {
        return -1;
    }
    return OutRegs.w.bx;
}

void WaitForEndOfSample(int chan) {
    if (!SoundDriver) {
        return;
    }
    // A spooled channel only ends when the spooler finishes it, so the
    // spool is kept going while we wait; a sample from memory just plays.
    const bool spooled = spool_state != 0 && chan == spool_channel;
    while (GetPointer(chan) != -1) {
        if (spooled) {
            update_spool();
        }
    }
}

int SetPitch(int chan, int p) {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = static_cast<uint8_t>(chan);
    InRegs.w.bx = SAMPLE_RATE;
    InRegs.w.cx = static_cast<uint16_t>(p);
    if (call_driver(21) != 0) {
        return -14;
    }
    return 0;
}

int SetPan(int chan, int pan) {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = static_cast<uint8_t>(chan);
    InRegs.h.cl = static_cast<uint8_t>(pan);
    if (call_driver(24) != 0) {
        return -14;
    }
    return 0;
}

int SetVolume(int chan, int vol) {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = static_cast<uint8_t>(chan);
    InRegs.h.cl = static_cast<uint8_t>(vol);
    call_driver(14);
    return 0;
}

int LoadTune(const char* name) {
    if (!SoundDriver) {
        return -20;
    }
    if (strlen(name) > static_cast<size_t>(SOUND_NAME_MAX)) {
        return -13;
    }
    FILE* file = dos_fopen(name, "rb");
    if (file == nullptr) {
        return -13;
    }
    // The tune playing now is read by the tick from the very bytes about to
    // be overwritten: stop it first, so the driver never plays a tune that
    // is half old and half new.
    StopTune();
    const size_t area = BLOCK_SIZE - static_cast<uint32_t>(MusicFileOffset);
    const size_t count = fread(linear(static_cast<uint32_t>(TuneAddress)), 1, area, file);
    fclose(file);
    if (count == area) {
        return -12;
    }
    PlayTune();
    return 0;
}

int PlayTune() {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = 1;
    if (call_driver(4) != 0) {
        return -17;
    }
    return 0;
}

int PlayEff(int no) {
    if (!SoundDriver) {
        return -20;
    }
    InRegs.h.al = static_cast<uint8_t>(no);
    InRegs.h.cl = 127;
    if (call_driver(5) != 0) {
        return -18;
    }
    return 0;
}

int StopTune() {
    if (!SoundDriver) {
        return -20;
    }
    if (call_driver(7) != 0) {
        return -19;
    }
    return 0;
}
