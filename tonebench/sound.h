// The sound driver host: loads a card's driver file, binds it to real-mode
// interrupt 0x66 and offers the player channels, samples and tunes through
// it. Every operation reports failure as a small negative sound error code
// (0 is success); sound_errors holds the text of each, indexed by minus the
// code.
//
// Driver calls: function code in AH, arguments in the other registers,
// result in AL (0 = success) or, for the play position, in BX.
#pragma once

#include "platform/regs.h"

#include <cstdint>
#include <string>

// Driver file per driver number 0 to 5.
extern const char* const driver_name[6];
// Error texts, indexed by minus the code (0 to 20).
extern const char* const sound_errors[21];

// The registers of every driver and DPMI call the host makes. Only the
// fields a call needs are written; the rest keep what earlier calls left.
extern REGS InRegs;
extern REGS OutRegs;

// The driver block: its real-mode segment and linear address.
extern int file_segment;
extern int DriverAddress;
// Bytes read from the driver file: also the tune area's offset in the block.
extern int MusicFileOffset;
// DriverAddress + MusicFileOffset: where tunes are loaded.
extern int TuneAddress;

// Sample channels asked for at setup (1 to 4) and each one's 64 KB buffer.
extern int no_of_channels;
extern int samp_segment[4];
extern int samp_address[4];

// Real-mode vector 0x66 as found at setup.
extern uint16_t old_int_segment;
extern uint16_t old_int_offset;

// What setup has done, so that removal undoes exactly that.
extern int snd_int_added;   // vector 0x66 points at the driver
extern int sound_driver_in; // the card was initialised and must be shut
extern int SoundDriver;     // setup completed; until then -20 everywhere

// Where a driver file is looked for when the current directory has none:
// the player's installed data directory, a host path (empty: nowhere else).
// The current directory comes first, so a product's own drivers win.
extern std::string driver_directory;

// Prefix of sample file names (empty: names are opened as given).
extern const char directory[];
// Longest file name the host composes.
constexpr int SOUND_NAME_MAX = 79;

// Driver loading and shutdown.
int SetupSoundDriver(int driverno, int channels);
int SetupSoundDriver2(int driverno);
int RemoveSoundDriver();
void PrintSndError(int errorno);
// After "Can't load sound driver": which file was looked for, and where.
void PrintDriverSearch(int driverno);

// Channels and samples.
int8_t GetFreeChannel();
int LoadAndPlaySample(const char* name, int vol, int pan);
int PlaySampleFromDisk(const char* name, int vol, int pan);
int PlaySample(int channel, int volume, int pan);
void StopChannel(int channel);
void StopAllChannels();
int GetPointer(int channel);
void WaitForEndOfSample(int chan);
int SetPitch(int chan, int p);
int SetPan(int chan, int pan);
int SetVolume(int chan, int vol);

// Tunes, loaded behind the driver image and played by the driver.
int LoadTune(const char* name);
int PlayTune();
int PlayEff(int no);
int StopTune();
