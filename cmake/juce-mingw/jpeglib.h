// Debian's JUCE includes <jpeglib.h> inside its own namespace (juce::jpeglibNamespace) after
// defining JPEG_INTERNALS. For the mingw build of libjpeg-turbo that would pull in the library's
// private jpegint.h, which is not installed; JUCE uses only the public interface.
#undef JPEG_INTERNALS
#include_next <jpeglib.h>

// jconfig.h declares `boolean` only when <rpcndr.h> has not already declared it globally, and
// JUCE's loader names it as jpeglibNamespace::boolean. Both declarations are unsigned char, the
// type the library was compiled with, so redeclaring it here is harmless either way.
typedef unsigned char boolean;
