/*
 * Turns off SIGXFSZ so that writes past the size limit fail with an error instead.
 */
#include "platform/safefile/filesizesignal.h"

#include <signal.h>

namespace safefile {

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace safefile
