#pragma once
// The probe's two commands; each takes the arguments after its name.
int RunWmReady(int argc, char** argv);
int RunProgram(int argc, char** argv);
