// The run-time start-up a DOS C program gets before its own code runs.
#pragma once

// Configures the drive map, puts argv[0] into DOS form (D:\TONEBENCH.EXE),
// routes standard output and input through the console (see console.h),
// and arranges for the terminal to be restored on every way out. Call first
// thing in main.
void dos_startup(int argc, char** argv);
