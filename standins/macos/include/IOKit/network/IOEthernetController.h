// Names of the Ethernet controller class of the I/O Kit stand-in.
#pragma once

#define kIOEthernetControllerClass "IOEthernetController"
#define kIOMACAddress "IOMACAddress"
#define kIOEthernetAddressSize 6
