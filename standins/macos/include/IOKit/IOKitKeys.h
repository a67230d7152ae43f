// Registry plane and key names of the I/O Kit stand-in.
#pragma once

#define kIOServicePlane "IOService"
#define kIOProviderClassKey "IOProviderClass"
#define kIOBSDNameKey "BSD Name"
