// Failure injection for the file operations that keep users' data whole: a test arms the n-th
// operation from now to fail and then checks that the file is still the old or the new bytes.
// Unarmed, each check is one relaxed atomic load.
#pragma once

#include <functional>

namespace qv {

// True, with errno set to the armed error, when this call is the armed one. Each guarded
// operation calls it once, right before the system call it stands for.
bool FileOperationFails();

// The count-th guarded operation from now fails with error (1: the next one); 0 disarms.
void ArmFileOperationFailure(long count, int error = 5 /* EIO */);
// The count-th guarded operation from now ends the process by SIGKILL, as a kill right before
// that system call would.
void ArmFileOperationKill(long count);
// Guarded operations seen since the last arming; a run that saw fewer than the armed count
// never met its failure.
long FileOperationsSeen();

// For tests that act while work runs on a worker, whatever the machine's speed: while the file
// that the environment variable names exists, waits (writing "<that file>.held" as it starts),
// until stopped() says the work is stopped. Unset: returns at once.
void WaitWhileTestHeld(const char* variable, const std::function<bool()>& stopped);

} // namespace qv
