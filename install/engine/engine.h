// The install engine: start-up and main menu, the installation run with the
// product launch, and the read-me viewer.
#pragma once

#include <cstdint>

// Every path the engine builds goes into a buffer of this size (143
// characters and the terminating zero byte).
constexpr int PATH_SIZE = 144;
// Files move in pieces of this many bytes.
constexpr uint32_t COPY_PIECE = 65536;
// Cells of each progress bar.
constexpr unsigned BAR_CELLS = 30;

// The drive letter of the path the installer was started from.
extern char source_drive;

// Run state of the installation.
extern uint8_t current_disk;
// The sum of every file's size. 64 bits wide, so that a product of more than
// 4 GiB neither wraps the total nor the run bar.
extern uint64_t total_bytes;
extern uint8_t copy_buffer[COPY_PIECE];

// Set once the read-me file has been read; never cleared.
extern uint8_t readme_loaded;

// Start-up and main menu.
void CheckSwitches(int argc, char** argv);
int InstallerMain(int argc, char** argv);
void DrawTitleLine();

// The installation run.
void MeasureInstallSize();
uint8_t RunInstallation();
void LaunchProduct();
uint64_t FreeDiskSpace(char letter);
void CreateDestinationPath();
void CreateSubdirectory(uint32_t index);
void RequestDisk(int disk);
int IdentifyDisk();
uint8_t CopyInstallFile(uint32_t index, uint64_t done);
void ShowCopyProgress(uint32_t index, uint64_t copied, uint64_t overall);
void BuildProgressBar(char* out, unsigned cells, unsigned width);
int WriteMarkerFiles();
void RemoveMarkerFiles();

// The read-me viewer.
void LoadReadme();
void ViewReadme();

// Puts the engine's own state back to its start values (tests).
void ResetEngineState();
