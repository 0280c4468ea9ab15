// stb_truetype's code for the browser build: the desktop links Debian's libstb, which has no
// WebAssembly build, so the single-file library is compiled here from its header.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
