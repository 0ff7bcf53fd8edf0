#pragma once
// Why the port let the last open, or the last read with its frame, down. A reply that simply
// does not come is no port error: the line worked, the module kept silent.
enum class TPortError {
    None,
    NotOpen,        // the port was not open
    Missing,        // no device behind the name, or one that must not be used
    Busy,           // another program holds the device
    NoPermission,   // this user may not open the device
    OpenFailed,     // any other refusal to open or set up the device
    Gone,           // the device failed or went away while in use
    WriteFailed,    // a frame could not be written to the line
    Abandoned,      // the read was given up on request (AbandonReadWhen) before the reply was in
};

