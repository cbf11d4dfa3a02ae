#pragma once
// The Linux endpoints that can be plugged into a COM port, chosen by BULV_COM1..BULV_COM4:
//   a tty device path  a serial port with a modem, a USB adapter, or a pseudo-terminal;
//   "stdio"            the caller on standard input and output (how Linux BBS packages run doors);
//   "fd:N"             an inherited descriptor, a socket or tty handed over by the BBS, its bytes
//                      as they are;
//   "telnet:N"         an inherited socket that speaks telnet (pc/telnet.h).
// Unset, COM n is /dev/ttyS(n-1). Each endpoint keeps small queues in user space, so that the
// UART's registers cost no system call: every line opened here is also a QueuedEndpoint
// (pc/queued_endpoint.h), through which the host loop moves bytes to and from the kernel.

#include <memory>
#include <string>
#include <string_view>

#include "pc/line.h"

namespace pc {

constexpr size_t kReceiveQueueBytes = 256;  // more waits in the kernel: nothing is ever dropped
constexpr size_t kTransmitQueueBytes = 4096;

// What BULV_COMn names, or the default device.
std::string EndpointName(int com);
// BULV_COMn names an endpoint: COM n is not left to its default device.
bool EndpointNamed(int com);
// Opens the endpoint `name` for COM `com`, in the character set that BULV_CHARSET names
// (pc/charset_endpoint.h). When it cannot be opened: one line on standard error naming it and the
// system's error, and nullptr (a UART without carrier).
std::unique_ptr<Line> OpenEndpoint(int com, std::string_view name);
// The same without the caller's character set: for a program that programs the port and never
// speaks to a caller through it (the baud-lock utility), which must send no probe to a modem.
std::unique_ptr<Line> OpenPlainEndpoint(int com, std::string_view name);
// OpenEndpoint(com, EndpointName(com)).
std::unique_ptr<Line> OpenComEndpoint(int com);

}  // namespace pc
