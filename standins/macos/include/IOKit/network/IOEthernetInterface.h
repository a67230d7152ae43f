// Names of the Ethernet interface class of the I/O Kit stand-in.
#pragma once

#define kIOEthernetInterfaceClass "IOEthernetInterface"
