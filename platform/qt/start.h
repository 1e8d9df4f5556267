#pragma once
// Inside the platform only: the program's start, up to the toolkit's first
// window.
#include "platform/system.h"

// The running program's file, with its folder.
String ProgramFile();

// Raises the soft limit on open files to what the program needs; where a
// limit leaves too little memory or too few files to run, the program ends
// with one line and status 1.
void MakeRoomToRun();

// The environment the toolkit starts in. Every change to the environment
// happens here, before a second thread exists; without a display to start
// on, the program ends with one line and status 1.
void PrepareEnvironment();

// Starts the toolkit for `program` (which must outlive it); a display that
// cannot be reached ends the program with one line and status 1.
void StartToolkit(String& program);

// Tells the desktop's launcher that the program has shown its window.
void EndLaunchFeedback();
