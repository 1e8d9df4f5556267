#pragma once
// Inside the platform only: SIGTERM (a session's logout) ends the program
// through `closing`'s own close, from the event loop, never from the signal
// handler.
class TForm;

void CloseOnTermination(TForm* closing);
