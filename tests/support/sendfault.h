#pragma once

// Makes one send of this process to a TCP port fail, as a connection's layer fails a write the network
// will not take (ENOBUFS): the connection stays up, so whatever the sender sends on it afterwards
// reaches the peer. It stands in for the C library's send() in the whole test program, whose symbols
// must be exported (CMake's ENABLE_EXPORTS) for the shared libraries' calls to come here too; every
// other send goes through unchanged.
class SendFault
{
public:
    // Of the sends to port from now on, `passing` go through and the next one fails with error.
    static void arm(int port, int passing, int error);
    static void disarm();
    // Whether the armed send has failed.
    static bool struck();

private:
    SendFault() = delete;
};
