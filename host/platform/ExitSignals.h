// ExitSignals: what happens when a signal stops the program.
//
//   int main(int argc, char** argv) {
//     Tavix::Host::Platform::InstallExitSignalHandlers();
//     ...
#pragma once

namespace Tavix::Host::Platform {

/// Makes the signals that others send to stop a program (hangup, interrupt, quit, termination,
/// a write to a closed pipe, the timers, the user signals, the CPU limit, the realtime signals:
/// every one whose default ends the program, but for those of faults) first remove every
/// temporary file an OutputFile has pending, then end the program as the signal would have, so
/// that the exit status still names the signal. A closed standard output (`tavix-calib ... |
/// head -1`) thus ends the program quietly, by SIGPIPE, as it does other tools. A hangup,
/// interrupt or quit that the program was started with ignored (nohup, a background job) stays
/// ignored. SIGXFSZ is ignored, so that a write past the file size limit fails and is reported.
/// Call once, at the start of main; the handlers are process-wide, so libraries and tests that
/// only write files need not call it.
void InstallExitSignalHandlers();

}  // namespace Tavix::Host::Platform
