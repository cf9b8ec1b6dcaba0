#pragma once
// A write past the file-size limit (a quota set up as one) fails as a write
// to a full disk does, told and with the old file kept, instead of the system
// ending the process with SIGXFSZ halfway through and leaving its temporary
// files. The first step of every program that writes files.
namespace safefile {

void IgnoreFileSizeSignal();

}  // namespace safefile
